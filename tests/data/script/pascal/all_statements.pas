program Certificates;
uses 'unit_a.pas', 'unit_b.pas';
// line comment
{ block comment }
(* another block *)
const
  Greeting = 'It''s' + #13#10 + 'done';
  Mask = $FF;
var
  i, j: Integer;
  s: String = 'x';
  grid: array[1..3, 5] of Variant;

procedure Log(var Msg: String; const Level: Integer = 2);
var
  k: Integer;
begin
  k := Level shl 1;
  Msg := Msg + IntToStr(k);
end;

function Twice(x: Extended): Extended;
begin
  Result := x * 2;
  exit;
end;

begin
  i := 7 div 2 + 7 mod 2 - (1 + 2) * 3 / 4;
  if (i <> 3) and not (j >= 2) or (i <= 1) xor False then
    s := 'a'
  else
    s := <Total>;
  case i of
    1, 3..5: Log(s);
    2: begin j := 1; end;
  else
    j := 0;
  end;
  for i := 1 to 10 do j := j + i;
  for i := 10 downto 1 do begin if i = 5 then break; continue; end;
  while i > 0 do i := i - 1;
  repeat i := i + 1 until i >= 3;
  try
    Memo1.Font.Size := 10;
  except
    s := ExceptionMessage;
  end;
  try
    grid[1, 5] := Twice(1.5e3);
  finally
    s[2] := 'X';
  end;
  with Memo1, Memo1.Font do Size := 12;
  Button1.OnClick := @Button1Click;
  if s in ['a', 'b'] then Report.FindObject('Memo1').Free;
end.
