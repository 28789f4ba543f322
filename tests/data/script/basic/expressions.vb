a = -b * c + d \ e Mod f - Not g And h Or i Xor j
a = (b = c) <> (d < e) = (f > g) <= (h >= i)
a = 0x1F + 12.5e-3 + 12 + 3.0 + 1E5
a = "line ""1""" & "x" + 1
a = p Is TrvlMemoView
a = [1, 2, 5..9]
a = Report.Variables["Name"].Value[1, 2]
a = F(G(1), H(), <Date>, <[a]>)
