function lsgravWriteBoundary (file, pieces, varargin)
  % LSGRAVWRITEBOUNDARY  Save a body's outline as CSV or GeoJSON, chosen by the extension.
  %
  %   lsgravWriteBoundary (file, pieces)
  %   lsgravWriteBoundary (file, pieces, 'digits', d)
  %
  %   file    .csv, or .geojson (or .json); replaced if it exists
  %   pieces  the struct array of lsgravBoundary (outline, holes, area, contrast, mass)
  %
  %   CSV: a header piece,x[m],z[m],hole after # comment lines that give each piece's
  %   contrast, mass and area; one line per corner, pieces numbered from 1, hole 0 for
  %   the outline and h for the piece's h-th hole. Each polygon is closed (its first
  %   corner again at its end).
  %   GeoJSON: a FeatureCollection with one Polygon feature per piece, its rings the
  %   outline and then its holes; the properties piece, contrast (kg/m^3), mass (kg per
  %   metre of strike) and area (m^2). The coordinates are [x, z] in metres of the
  %   section (z positive down), not longitude and latitude.
  %
  %   Options: 'digits', significant digits of each coordinate [12].
  %   Errors: lsgrav:lsgravWriteBoundary:<reason> (badFile, badPieces, badOption,
  %   cannotWrite).
  %
  %   Example:
  %     section = lsgravSection ((5:10:295)', 5:10:995);
  %     [x, z] = meshgrid (5:10:995, (5:10:295)');
  %     p = lsgravBoundary ((hypot (x - 500, z - 120) - 60) / 10, section, 'contrast', 400);
  %     file = [tempname() '.geojson'];
  %     lsgravWriteBoundary (file, p);
  %     s = jsondecode (fileread (file));      % s.features(1).properties.mass
  %     delete (file);
  %
  %   See also lsgravBoundary.
  if (nargin < 2)
    print_usage ();
  end
  opts = nameValueOptions ('lsgravWriteBoundary', struct ('digits', 12), varargin);
  if (! (isnumeric (opts.digits) && isscalar (opts.digits) && opts.digits == fix (opts.digits) ...
         && opts.digits >= 1 && opts.digits <= 17))
    fail ('badOption', 'lsgravWriteBoundary: digits must be a whole number from 1 to 17');
  end
  if (! ischar (file))
    fail ('badFile', 'lsgravWriteBoundary: the file name must be text ending in .csv, .geojson or .json');
  end
  [~, ~, extension] = fileparts (file);
  if (! any (strcmpi (extension, {'.csv', '.geojson', '.json'})))
    fail ('badFile', 'lsgravWriteBoundary: the file "%s" must end in .csv, .geojson or .json', file);
  end
  fields = {'outline', 'holes', 'area', 'contrast', 'mass'};
  if (! (isstruct (pieces) && all (isfield (pieces, fields))))
    fail ('badPieces', 'lsgravWriteBoundary: pieces must be the struct array of lsgravBoundary (%s)', ...
          strjoin (fields, ', '));
  end
  number = sprintf ('%%.%dg', opts.digits);
  if (strcmpi (extension, '.csv'))
    text = csvText (pieces, number);
  else
    text = geoJsonText (pieces, number);
  end
  [fid, why] = fopen (file, 'w');
  if (fid < 0)
    fail ('cannotWrite', 'lsgravWriteBoundary: cannot write "%s": %s', file, why);
  end
  fputs (fid, text);
  fclose (fid);
end

function text = csvText (pieces, number)
  lines = {'# lsgrav body outline: x and z in metres, z positive down; hole 0 is a piece''s outline'};
  for k = 1:numel (pieces)
    lines{end + 1} = sprintf (['# piece %d: contrast ' number ' kg/m^3, mass ' number ' kg/m, area ' ...
                               number ' m^2'], k, pieces(k).contrast, pieces(k).mass, pieces(k).area);
  end
  lines{end + 1} = 'piece,x[m],z[m],hole';
  row = ['%d,' number ',' number ',%d'];
  for k = 1:numel (pieces)
    rings = [{pieces(k).outline}, pieces(k).holes(:)'];
    for h = 1:numel (rings)
      corners = rings{h};
      for i = 1:rows (corners)
        lines{end + 1} = sprintf (row, k, corners(i, 1), corners(i, 2), h - 1);
      end
    end
  end
  text = [strjoin(lines, "\n") "\n"];
end

function text = geoJsonText (pieces, number)
  features = cell (1, numel (pieces));
  for k = 1:numel (pieces)
    rings = [{pieces(k).outline}, pieces(k).holes(:)'];
    ringTexts = cellfun (@(c) ringJson (c, number), rings, 'uniformoutput', false);
    properties = sprintf (['{"piece":%d,"contrast":%s,"mass":%s,"area":' number '}'], k, ...
                          jsonNumber (pieces(k).contrast, number), jsonNumber (pieces(k).mass, number), ...
                          pieces(k).area);
    features{k} = sprintf (['{"type":"Feature","properties":%s,' ...
                            '"geometry":{"type":"Polygon","coordinates":[%s]}}'], ...
                           properties, strjoin (ringTexts, ','));
  end
  text = sprintf ('{"type":"FeatureCollection","features":[\n%s\n]}\n', strjoin (features, ",\n"));
end

function text = ringJson (corners, number)
  pairs = sprintf (['[' number ',' number '],'], corners');
  text = ['[' pairs(1:end - 1) ']'];
end

function text = jsonNumber (value, number)
  % JSON has no NaN: an unknown contrast (and its mass) is null.
  if (isfinite (value))
    text = sprintf (number, value);
  else
    text = 'null';
  end
end

function fail (reason, varargin)
  error (['lsgrav:lsgravWriteBoundary:' reason], varargin{:});
end
