# Writes the grammar documents into a C++ source as byte arrays, so the
# languages are part of the library and need no files at run time.
# Called with -DDIR=<grammars folder> -DOUT=<generated .cpp>.
set(text "// Generated from script/grammars/*.xml by embed.cmake; do not edit.\n#include <cstddef>\n\n")
foreach(name pascalscript cppscript basicscript jscript)
  file(READ ${DIR}/${name}.xml hex HEX)
  string(LENGTH "${hex}" len)
  math(EXPR bytes "${len} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" hex "${hex}")
  string(APPEND text "extern const unsigned char kRvsGrammar_${name}[] = {\n${hex}0x00};\n")
  string(APPEND text "extern const std::size_t kRvsGrammarSize_${name} = ${bytes};\n\n")
endforeach()
file(WRITE ${OUT}.tmp "${text}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
