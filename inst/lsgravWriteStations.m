function lsgravWriteStations (file, stations, data, varargin)
  % LSGRAVWRITESTATIONS  Save stations and gravity (observed or predicted) as a CSV file.
  %
  %   lsgravWriteStations (file, stations, data)
  %   lsgravWriteStations (file, stations, data, 'name', value, ...)
  %
  %   file      name of the file to write (replaced if it exists)
  %   stations  S x 2 [x z] in metres, z positive down (as lsgravReadStations
  %             returns them)
  %   data      S x 1 gz or S x 2 [gz gx] in mGal, for example result.predicted of
  %             lsgravInvert. NaN is written as NaN (a missing datum).
  %
  %   Options:
  %     'sigma'        standard deviations in mGal: a scalar, S x 1, 1 x 2 (one per
  %                    component) or the size of data, positive where there is a datum
  %                    (NaN only where it is missing); written as a sigma column (and
  %                    sigma_gx when the two components differ) [none]. Give it for
  %                    observed data: lsgravInvert needs sigma, and lsgravReadStations
  %                    returns it from the file.
  %     'elevation'    write elevation (positive up, = -z) instead of z [false]
  %     'lengthUnit'   unit of x and z in the file: m, km, ft ['m']
  %     'gravityUnit'  unit of gz, gx and sigma in the file: mGal, uGal, ... ['mGal']
  %     'digits'       significant digits of each value [12]; 17 keeps every bit
  %     'comment'      text written first as # comment lines [none]
  %
  %   The header names the columns with their units, for example
  %   x[m],z[m],gz[mGal],gx[mGal],sigma[mGal], so lsgravReadStations reads the file
  %   back to the same stations and data (to the digits written). Stations, data and
  %   sigma of any real class are written as doubles. The file is written whole or not at
  %   all: into a temporary file beside it, renamed onto it once written; a full disk
  %   leaves the file as it was. Bad arguments and failed writes raise
  %   lsgrav:lsgravWriteStations:<reason> (badStations, badData, badSigma,
  %   badOption, badUnit, cannotWrite).
  %
  %   Example:
  %     stations = [0 0; 100 0; 200 -5];
  %     gz = [0.12; 0.31; NaN];
  %     file = [tempname() '.csv'];
  %     lsgravWriteStations (file, stations, gz, 'sigma', 0.01, 'gravityUnit', 'uGal');
  %     type (file)
  %     [s, g] = lsgravReadStations (file);     % s == stations, g == gz
  %     delete (file);
  %
  %   See also lsgravReadStations, lsgravInvert.

  opts = writeOptions (varargin{:});
  if (~isReal (stations) || ndims (stations) ~= 2 || size (stations, 2) ~= 2 || isempty (stations) ...
      || ~all (isfinite (double (stations(:)))))
    fail ('badStations', 'lsgravWriteStations: stations must be a real S x 2 [x z] matrix of finite values');
  end
  stations = double (stations);                % any real class, converted before any arithmetic
  S = size (stations, 1);
  if (~isReal (data) || ndims (data) ~= 2 || size (data, 1) ~= S || ~any (size (data, 2) == [1 2]) ...
      || any (isinf (double (data(:)))))
    fail ('badData', ['lsgravWriteStations: data must be a real S x 1 [gz] or S x 2 [gz gx] ' ...
          'matrix (S = %d stations), finite or NaN'], S);
  end
  data = double (data);
  names = {'x', 'z', 'gz', 'gx'};
  if (opts.elevation)
    names{2} = 'elevation';
    stations(:, 2) = -stations(:, 2);
  end
  values = [stations, data];
  kinds = {'length', 'length', 'gravity', 'gravity'};
  names = names(1:size (values, 2));
  kinds = kinds(1:size (values, 2));
  if (~isempty (opts.sigma))
    sigma = expandSigma (opts.sigma, data);
    values = [values, sigma(:, 1)];
    names{end + 1} = 'sigma';
    kinds{end + 1} = 'gravity';
    if (size (data, 2) == 2 && ~isequaln (sigma(:, 1), sigma(:, 2)))
      values = [values, sigma(:, 2)];
      names{end + 1} = 'sigma_gx';
      kinds{end + 1} = 'gravity';
    end
  end

  units = {opts.lengthUnit, opts.gravityUnit};
  header = cell (1, numel (names));
  for k = 1:numel (names)
    unit = units{1 + strcmp (kinds{k}, 'gravity')};
    values(:, k) = values(:, k) / lsgravUnitScale (unit, kinds{k});
    header{k} = sprintf ('%s[%s]', names{k}, unit);
  end

  text = '';
  if (~isempty (opts.comment))
    commentLines = strsplit (opts.comment, char (10));
    text = sprintf ('# %s\n', commentLines{:});
  end
  format = [strjoin(repmat ({sprintf('%%.%dg', opts.digits)}, 1, numel (names)), ','), '\n'];
  text = [text, sprintf('%s\n', strjoin (header, ',')), sprintf(format, values')];
  writeWhole (file, text);
end

function yes = isReal (a)
  yes = (isnumeric (a) || islogical (a)) && isreal (a);
end

function writeWhole (file, text)
  % The file is written whole or not at all: into a temporary file beside it, checked to
  % hold every byte once closed (Octave reports no error of a buffered write), then renamed
  % onto it. A target that exists but is no regular file (a device, a pipe) gets a copy of
  % the temporary file, whose failure the copy reports.
  if (~ischar (file) || isempty (file))
    fail ('cannotWrite', 'lsgravWriteStations: the file name must be text');
  end
  [info, missing] = stat (file);
  direct = ~missing && ~S_ISREG (info.mode);
  if (direct)
    temporary = [tempname() '.csv'];
  else
    [folder, name, extension] = fileparts (file);
    temporary = fullfile (folder, sprintf ('.%s%s.%d.tmp', name, extension, randi (2^31 - 1)));
  end
  [fid, message] = fopen (temporary, 'w');
  if (fid < 0)
    fail ('cannotWrite', 'lsgravWriteStations: cannot write "%s": %s', file, message);
  end
  written = fwrite (fid, text);
  closed = fclose (fid);
  [info, missing] = stat (temporary);
  ok = written == numel (text) && closed == 0 && ~missing && info.size == numel (text);
  message = 'the disk is full or the file cannot be written';
  if (ok && direct)
    [ok, copyMessage] = copyfile (temporary, file);
    message = [message, ' ', copyMessage];
  elseif (ok)
    [status, renameMessage] = rename (temporary, file);
    ok = status == 0;
    message = renameMessage;
  end
  if (exist (temporary, 'file'))
    delete (temporary);
  end
  if (~ok)
    fail ('cannotWrite', 'lsgravWriteStations: cannot write "%s": %s', file, strtrim (message));
  end
end

function opts = writeOptions (varargin)
  opts = nameValueOptions ('lsgravWriteStations', ...
                           struct ('sigma', [], 'elevation', false, 'lengthUnit', 'm', ...
                                   'gravityUnit', 'mGal', 'digits', 12, 'comment', ''), varargin);
  if (~isscalar (opts.digits) || ~isnumeric (opts.digits) || opts.digits ~= round (opts.digits) ...
      || opts.digits < 1 || opts.digits > 17)
    fail ('badOption', 'lsgravWriteStations: digits must be a whole number from 1 to 17');
  end
  e = opts.elevation;
  if (~ischar (opts.comment) || ~(islogical (e) || (isnumeric (e) && isreal (e))) || ~isscalar (e) ...
      || ~(e == 0 || e == 1))
    fail ('badOption', 'lsgravWriteStations: comment must be text and elevation true or false');
  end
  for unit = {opts.lengthUnit, 'length'; opts.gravityUnit, 'gravity'}'
    try
      lsgravUnitScale (unit{1}, unit{2});
    catch err
      fail ('badUnit', 'lsgravWriteStations: %s', regexprep (err.message, '^lsgravUnitScale: ', ''));
    end
  end
end

function sigma = expandSigma (sigma, data)
  dataSize = size (data);
  shapes = [1 1; dataSize(1) 1; 1 dataSize(2); dataSize];
  good = isReal (sigma) && ismember (size (sigma), shapes, 'rows');
  if (good)
    sigma = repmat (double (sigma), dataSize ./ size (sigma));
    good = ~any (sigma(:) <= 0 | isinf (sigma(:)) | (isnan (sigma(:)) & ~isnan (data(:))));
  end
  if (~good)
    fail ('badSigma', ['lsgravWriteStations: sigma must be positive and finite where there is a datum ' ...
          '(NaN only where it is missing), as a scalar, S x 1, one per component or the size of data ' ...
          '(%d x %d)'], dataSize);
  end
end

function fail (reason, varargin)
  error (['lsgrav:lsgravWriteStations:' reason], varargin{:});
end
