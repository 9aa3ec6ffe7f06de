// Le time code (heures:minutes:secondes:images) d'une image, à 25 images par seconde,
// comme l'affiche Cinelune sous la vidéo.
const
  ImagesParSeconde = 25;

function DeuxChiffres(n: Integer): string;
begin
  Result := IntToStr(n);
  if n < 10 then
    Result := '0' + Result;
end;

function TimeCode(image: Integer): string;
var
  secondes: Integer;
begin
  secondes := image div ImagesParSeconde;
  Result := IntToStr(secondes div 3600) + ':' + DeuxChiffres((secondes div 60) mod 60) + ':' +
            DeuxChiffres(secondes mod 60) + ':' + DeuxChiffres(image mod ImagesParSeconde);
end;

begin
  writeln('image 0 : ' + TimeCode(0));
  writeln('image 24 : ' + TimeCode(24));
  writeln('image 1500 : ' + TimeCode(1500));
  writeln('image 93779 : ' + TimeCode(93779));
end.
