var n = 0;
for (var i = 0; i < 5; i++) { if (i == 2) continue; n = n + i; }
ShowMessage(n);
function Sq(x) { return x * x; }
ShowMessage(Sq(9));
var s = "ab";
try { s = s + Sq("q"); } except { ShowMessage("caught"); }
ShowMessage(s);
