uses 'unit_a.pas';
const B = 1;
begin
end.
