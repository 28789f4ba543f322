#include "unit_a.cpp"
// line comment
/* block
   comment */
#define Greeting "It\'s\r\n\x41 done"
#define Mask 0xFF
int i, j = 2;
string s = "x";
Variant grid[3][5];

void Log(string &msg, int level = 2)
{
  int k = level << 1;
  msg = msg + IntToStr(k);
}

float Twice(float x)
{
  return x * 2;
}

{
  i = 7 div 2 + 7 % 2 - (1 + 2) * 3 / 4;
  if ((i != 3) && !(j >= 2) || (i == 1) ^ false)
    s = "a";
  else
    s = <Total>;
  switch (i)
  {
    case 1, 3..5: Log(s);
    case 2: { j = 1; }
    default: j = 0;
  }
  for (i = 1, j = 0; i <= 10; i++) j += i;
  for (; i < 0; ) { break; }
  while (i > 0) i--;
  do { i++; } while (i < 3);
  try { Memo1.Font.Size = 10; } except { s = ExceptionMessage; }
  try { grid[1][2] = Twice(1.5e3); } finally { s[2] = "X"; }
  TStringList list = new TStringList;
  delete list;
  Button1.OnClick = &Button1Click;
  j -= 1; j *= 2; j /= 2;
  ;
  return;
}
