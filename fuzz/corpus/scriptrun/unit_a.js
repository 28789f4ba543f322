var u = 1;
function FromA() { u = 2; }
