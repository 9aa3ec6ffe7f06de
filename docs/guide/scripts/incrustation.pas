// Un texte à incruster sur l'image : le mois et l'année en toutes lettres, tels que la
// liste les regroupe, suivis d'un titre.
function NomDuMois(mois: Integer): string;
begin
  case mois of
    1: Result := 'Janvier';
    2: Result := 'Février';
    3: Result := 'Mars';
    4: Result := 'Avril';
    5: Result := 'Mai';
    6: Result := 'Juin';
    7: Result := 'Juillet';
    8: Result := 'Août';
    9: Result := 'Septembre';
    10: Result := 'Octobre';
    11: Result := 'Novembre';
    12: Result := 'Décembre';
  else
    Result := '?';
  end;
end;

function Incrustation(const titre: string; annee, mois: Integer): string;
begin
  Result := AnsiUpperCase(titre) + ' - ' + NomDuMois(mois) + ' ' + IntToStr(annee);
end;

begin
  writeln(Incrustation('Vacances à la mer', 2024, 8));
  writeln(Incrustation('Marché de Noël', 2024, 12));
end.
