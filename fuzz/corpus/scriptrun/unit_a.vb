Dim u
Sub FromA
  u = 1
End Sub
