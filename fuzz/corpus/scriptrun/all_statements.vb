Imports "unit_a.vb"
' line comment
rem another comment
/\ block comment /\
Dim i, j As Integer
Dim s As String = "It""s"
Dim grid[3, 5]
Dim total As Decimal = 0x10
Sub Log(ByRef Msg, Level As Integer = 2)
  Msg = Msg & CStr(Level \ 2 Mod 3)
End Sub
Function Twice(x)
  Return x * 2
End Function
Function Old(x) As Integer
  Old = x
  Result = x
End Function
i = 7 \ 2 + 7 Mod 2 - (1 + 2) * 3 / 4 : j = 1
If (i <> 3) And Not (j >= 2) Or i = 1 Xor False Then s = "a" : j = 2
If i > 1 Then
  s = "b"
ElseIf i < 0 Then
  s = <Total>
Else
  s = "c"
End If
Select Case i
  Case 1, 3..5:
    Log(s)
  Case 2:
    j = 1
  Case Else:
    j = 0
End Select
For i = 1 To 10 Step 2
  j = j + i
Next
While i > 0
  i = i - 1
Wend
Do
  i += 1
Loop Until i >= 3
Do
  i++
Loop While i < 5
Try
  Memo1.Font.Size = _
    10
Catch
  s = ExceptionMessage
End Try
Try
  grid[1, 2] = Twice(1.5e3)
Finally
  s[2] = "X"
End Try
With Memo1
  Font.Size = 12
End With
Set list = New TStringList
Delete list
Button1.OnClick = AddressOf Button1Click
Exit
