var u: Integer;
procedure FromA;
begin
end;
begin
end.
