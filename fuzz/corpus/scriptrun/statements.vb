Dim i, n
n = 0
For i = 1 To 2 Step 0.5
  ShowMessage(i)
Next
s = "a"
ShowMessage(s & 1)
ShowMessage(1 & 2)
Function Twice(x)
  Return x * 2
End Function
ShowMessage(Twice(21))
While n < 3
  n = n + 1
Wend
ShowMessage(n)
