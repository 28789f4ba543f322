begin
  a := -b * c + d div e mod f - not g and h or i xor j;
  a := (b = c) <> (d < e) = (f > g) <= (h >= i);
  a := $1F + 12.5e-3 + 12 + 3.0 + 1E5;
  a := 'line 1'#13#10'line 2' + #9 + '''quoted''';
  a := x shl 2 shr 1;
  a := p is TrvlMemoView;
  a := [1, 2, 5..9];
  a := Report.Variables['Name'].Value[1, 2];
  a := F(G(1), H(), <Date>, <[a]>);
  a := Obj.Method.Field;
end.
