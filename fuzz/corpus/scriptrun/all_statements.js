import "unit_a.js";
// line comment
/* block
   comment */
var i, j = 2, s = "It\'s\n", grid[3, 5];
var mask = 0xFF
function Log(msg, &level) { level = msg; }
function Twice(x) { return x * 2; }
i = 7 div 2 + 7 % 2 - (1 + 2) * 3 / 4;
if ((i != 3) && !(j >= 2) || (i == 1) ^ false) s = "a"; else s = <Total>;
switch (i) {
  case 1, 3..5: Log(s, j);
  case 2: { j = 1; }
  default: j = 0;
}
for (i = 1; i <= 10; i++) j += i;
for (var k = 0; k < 2; ) { break; }
while (i > 0) i--;
do { i++; continue; } while (i < 3);
try { Memo1.Font.Size = 10; } except { s = ExceptionMessage; }
try { grid[1, 2] = Twice(1.5e3); } finally { s[2] = "X"; }
list = new TStringList;
delete list;
with (Memo1) Font.Size = 12;
Button1.OnClick = &Button1Click;
j -= 1; j *= 2; j /= 2
function Late() { return; }
