// Symbols kept as text with a built page come back module for module, and
// text that is not a whole symbol is refused without touching the target.
#include <gtest/gtest.h>

#include "rvlBarcode.h"

namespace {

TEST(BarcodeText, SymbolsComeBackModuleForModule) {
  struct Case {
    TrvlSymbology symbology;
    const char* data;
  };
  const Case cases[] = {
      {TrvlSymbology::Code128, "LM-2026-0007"},
      {TrvlSymbology::Code128, " A B "},  // the readable text starts and ends with spaces
      {TrvlSymbology::EAN13, "590123412345"},
      {TrvlSymbology::QR, "https://example.org/verify?name=张𠮷"},
      {TrvlSymbology::DataMatrix, "12345"},
      {TrvlSymbology::PDF417, "荣誉证书"},  // rows three modules high
      {TrvlSymbology::Aztec, "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    TrvlBarcodeOptions options;
    options.Symbology = c.symbology;
    const TrvlBarcodeResult encoded = EncodeBarcode(c.data, options);
    ASSERT_TRUE(encoded.Ok()) << encoded.Detail;
    const std::string text = SymbolToText(encoded.Symbol);
    TrvlBarcodeSymbol back;
    ASSERT_TRUE(SymbolFromText(text, back)) << text;
    EXPECT_EQ(back.Rows, encoded.Symbol.Rows);
    EXPECT_EQ(back.Columns, encoded.Symbol.Columns);
    EXPECT_EQ(back.Modules, encoded.Symbol.Modules);
    EXPECT_EQ(back.RowHeights, encoded.Symbol.RowHeights);
    EXPECT_EQ(back.Text, encoded.Symbol.Text);
    EXPECT_EQ(back.Linear(), encoded.Symbol.Linear());
  }
}

TEST(BarcodeText, WhatIsNotASymbolIsRefused) {
  TrvlBarcodeOptions options;
  options.Symbology = TrvlSymbology::QR;
  const std::string good = SymbolToText(EncodeBarcode("A", options).Symbol);  // 21 x 21
  const std::string cases[] = {
      "",
      "garbage",
      good.substr(0, good.size() - 1),  // a hexadecimal digit short
      good + "Z",                      // something after the modules without a space
      "0 21 1 00",                     // no rows
      "21 21 1 00",                    // heights for one row of 21
      "1 8 - 0G",                      // not hexadecimal
      "1 8 - ff",                      // lower-case is not what is written
      "2 4 1,-1 FF",                   // a negative height
      "2 4 1,nan FF",
      "99999 99999 - 00",              // larger than any symbol
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    TrvlBarcodeSymbol kept;
    kept.Rows = 7;
    EXPECT_FALSE(SymbolFromText(text, kept));
    EXPECT_EQ(kept.Rows, 7);
  }
}

}  // namespace
