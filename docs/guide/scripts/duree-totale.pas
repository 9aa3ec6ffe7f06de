// La durée totale de plusieurs vidéos, données en heures:minutes:secondes : combien de
// temps faudra-t-il pour tout regarder ?
function EnSecondes(const duree: string): Integer;
begin
  Result := StrToInt(Copy(duree, 1, 2)) * 3600 + StrToInt(Copy(duree, 4, 2)) * 60 +
            StrToInt(Copy(duree, 7, 2));
end;

function EnTexte(secondes: Integer): string;
begin
  Result := IntToStr(secondes div 3600) + ' h ' + IntToStr((secondes div 60) mod 60) + ' min ' +
            IntToStr(secondes mod 60) + ' s';
end;

var
  durees: array[0..3] of string;
  i, total: Integer;
begin
  durees[0] := '00:12:30';
  durees[1] := '00:47:05';
  durees[2] := '01:02:40';
  durees[3] := '00:00:45';
  total := 0;
  for i := 0 to 3 do
  begin
    total := total + EnSecondes(durees[i]);
    writeln(durees[i] + ' -> total ' + EnTexte(total));
  end;
  writeln('Durée totale : ' + EnTexte(total));
end.
