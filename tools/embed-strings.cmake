# Turns the string tables report/strings/<name>.txt into one C++ file with a
# NUL-terminated array per table: kRvlStrings<Name>.
# Usage: cmake -DDIR=<strings folder> -DOUT=<file.cpp> -DNAMES=general;designer;... -P embed-strings.cmake
set(content "// Generated from ${DIR}; edit the .txt tables, not this file.\n")
foreach(name ${NAMES})
  file(READ "${DIR}/${name}.txt" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(SUBSTRING ${name} 0 1 first)
  string(TOUPPER ${first} first)
  string(SUBSTRING ${name} 1 -1 rest)
  string(APPEND content "extern const char kRvlStrings${first}${rest}[];\n")
  string(APPEND content "const char kRvlStrings${first}${rest}[] = {${bytes}'\\0'};\n")
endforeach()
file(WRITE "${OUT}.tmp" "${content}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
