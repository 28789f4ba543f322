{
  a = -b * c + d div e % f - !g && h || i ^ j;
  a = (b == c) != (d < e) == (f > g) <= (h >= i);
  // Hexadecimal, fractional with exponent, integer, real and exponent-only literals in one sum.
  a = 0x1F + 12.5e-3 + 12 + 3.0 + 1E5;
  a = "line 1\r\nline 2\x41" + "tab\there" + "\"quoted\"""joined";
  a = x << 2 >> 1;
  a = p is TrvlMemoView;
  a = [1, 2, 5..9];
  a = Report.Variables["Name"].Value[1][2];
  a = F(G(1), H(), <Date>, <[a]>);
  a = new TStringList;
}
