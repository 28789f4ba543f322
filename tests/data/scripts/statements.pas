var
  i, n: Integer;
  s: String = 'abc';
  a: array[1..3] of Integer;

function Fact(k: Integer): Integer;
begin
  if k <= 1 then Result := 1
  else Result := k * Fact(k - 1);
end;

procedure Bump(var x: Integer; by: Integer = 2);
begin
  x := x + by;
end;

function Early(k: Integer): String;
begin
  Result := 'none';
  try
    if k > 0 then exit;
    Result := 'zero';
  finally
    Result := Result + '+finally';
  end;
end;

begin
  n := 0;
  for i := 1 to 10 do n := n + i;
  ShowMessage(n);
  ShowMessage(i);
  for i := 3 downto 1 do ShowMessage(i);
  i := 0;
  while i < 5 do begin i := i + 1; if i = 2 then continue; if i = 4 then break; end;
  ShowMessage(i);
  repeat i := i - 1 until i <= 0;
  ShowMessage(i);
  case 4 of
    1, 3..5: ShowMessage('in range');
    2: ShowMessage('two');
  else
    ShowMessage('else');
  end;
  ShowMessage(Fact(10));
  n := 1;
  Bump(n);
  Bump(n, 5);
  ShowMessage(n);
  s[2] := 'X';
  ShowMessage(s);
  a[2] := 7;
  ShowMessage(a[2] + a[1]);
  try
    n := n div 0;
  except
    ShowMessage('caught: ' + ExceptionMessage);
  end;
  ShowMessage(Early(1));
  ShowMessage(Early(0));
  n := n + 3;
  ShowMessage(n);
end.
