int i, n = 0;
int Sq(int x) { return x * x; }
{
  for (i = 0; i < 5; i++) { if (i == 3) break; n += i; }
  ShowMessage(n);
  ShowMessage(Sq(7));
  switch (n) { case 3: ShowMessage("three"); default: ShowMessage("other"); }
  while (n > 0) n--;
  ShowMessage(n);
}
