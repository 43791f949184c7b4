function scale = lsgravUnitScale (unit, kind)
  % LSGRAVUNITSCALE  Factor that takes a length to metres or a gravity value to mGal.
  %
  %   scale = lsgravUnitScale (unit, kind)
  %
  %   unit   name of the unit, case-insensitive:
  %            kind 'length':  m, km, ft
  %            kind 'gravity': mGal, uGal (or µGal, with the micro sign or the
  %                            Greek mu), Gal, gu (gravity unit,
  %                            0.1 mGal), m/s^2 (or m/s2)
  %   kind   'length' or 'gravity'
  %   scale  value in metres (or mGal) = value in unit * scale
  %
  %   An unknown unit raises lsgrav:lsgravUnitScale:badUnit with the known ones.
  %   lsgravReadStations and lsgravWriteStations take their units from this table.
  %
  %   Example:
  %     lsgravUnitScale ('km', 'length')       % 1000
  %     lsgravUnitScale ('uGal', 'gravity')    % 0.001
  %
  %   See also lsgravReadStations, lsgravWriteStations.

  tables.length = {'m', 1; 'km', 1000; 'ft', 0.3048};
  micro = char ([194 181]);                     % the micro sign, and the Greek mu beside it
  mu = char ([206 188]);
  tables.gravity = {'mgal', 1; 'ugal', 1e-3; [micro 'gal'], 1e-3; [mu 'gal'], 1e-3; 'gal', 1e3;
                    'gu', 0.1; 'm/s^2', 1e5; 'm/s2', 1e5};
  if (~ischar (kind) || ~isfield (tables, kind))
    error ('lsgrav:lsgravUnitScale:badKind', ...
           'lsgravUnitScale: kind must be ''length'' or ''gravity''');
  end
  table = tables.(kind);
  row = [];
  if (ischar (unit))
    row = find (strcmp (table(:, 1), lower (strtrim (unit))));
  end
  if (isempty (row))
    known = {'m, km, ft', 'mGal, uGal (or µGal), Gal, gu, m/s^2'};
    error ('lsgrav:lsgravUnitScale:badUnit', 'lsgravUnitScale: unknown %s unit "%s"; known: %s', ...
           kind, num2str (unit), known{1 + strcmp (kind, 'gravity')});
  end
  scale = table{row, 2};
end
