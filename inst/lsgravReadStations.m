function [stations, observed, sigma] = lsgravReadStations (file, varargin)
  % LSGRAVREADSTATIONS  Read a gravity profile from a delimited text (CSV) file.
  %
  %   [stations, observed, sigma] = lsgravReadStations (file)
  %   [stations, observed, sigma] = lsgravReadStations (file, 'name', value, ...)
  %
  %   file      name of a text file. Its first line that is neither blank nor a
  %             comment (starting with #) is the header; each further such line is
  %             one station. Fields are separated by commas (or by the 'delimiter').
  %   stations  S x 2 [x z] in metres, z positive DOWN, ready for lsgravInvert.
  %   observed  S x 1 gz, or S x 2 [gz gx] when the file has a gx column, in mGal.
  %             gz is positive downward (towards a body below the station), gx
  %             positive towards +x. A missing datum (an empty field or NaN) stays NaN;
  %             lsgravInvert leaves it out.
  %   sigma     standard deviation of each datum in mGal, the size of observed, or []
  %             when the file has no sigma column.
  %
  %   Header columns (names are case-insensitive, in any order; other columns, such
  %   as a station name, are ignored):
  %     x          position along the profile                      (required)
  %     z          depth of the station, positive down        (z or elevation)
  %     elevation  height of the station, positive UP: z = -elevation
  %     gz         vertical gravity anomaly                         (required)
  %     gx         horizontal gravity anomaly                       (optional)
  %     sigma      standard deviation of every datum on the line    (optional)
  %     sigma_gx   standard deviation of gx, when it differs from sigma
  %   Other names are taken for these (case, blanks and hyphens aside): distance,
  %   offset, position for x; depth for z; elev, height, altitude for elevation;
  %   gravity, bouguer, anomaly, bouguer_anomaly, gravity_anomaly for gz; error,
  %   uncertainty, std for sigma. A unit may follow a name in brackets: x[km],
  %   elevation[ft], gz[uGal]. Lengths: m, km, ft. Gravity: mGal, uGal (or µGal with
  %   the micro sign or the Greek mu), Gal, gu (0.1 mGal), m/s^2. A column without a
  %   unit takes the option's unit. doc/station-files.md writes the format down.
  %
  %   Options:
  %     'lengthUnit'   unit of x, z, elevation without a unit in the header ['m']
  %     'gravityUnit'  unit of gz, gx, sigma without a unit in the header ['mGal']
  %     'delimiter'    field separator ['' : a comma, or else a semicolon or a tab,
  %                    whichever the header holds]
  %
  %   The file is UTF-8 text; lines hold at most 10000 bytes; a station line may end
  %   with one more, blank field (a trailing delimiter). x, z and elevation must be
  %   finite numbers on every line. gz and gx may be missing (empty or NaN) but not
  %   infinite or non-numeric. sigma must be a positive number where the line has the
  %   datum; a missing datum's sigma may be missing too (NaN; lsgravInvert does not
  %   use it). Numbers are plain decimals with ASCII digits and a point: a decimal
  %   comma (0,5) is refused, and so is a number too large for a double, also once
  %   converted to metres or mGal. Two lines with the same x and z are refused. Each
  %   refusal names the line of the file (and the column), with an identifier
  %   lsgrav:lsgravReadStations:<reason>: noFile, empty, badEncoding, badHeader,
  %   missingColumn, badUnit, badLine, badValue, duplicateStation, badOption. Asked
  %   for sigma from a file without a sigma column, it warns
  %   (lsgrav:lsgravReadStations:noSigma) that lsgravInvert needs 'sigma'.
  %
  %   Example:
  %     file = [tempname() '.csv'];
  %     fid = fopen (file, 'w');
  %     fprintf (fid, 'name,x[km],elevation[m],gz[uGal],sigma[uGal]\n');
  %     fprintf (fid, 'A,0.0,12.5,310,20\nB,0.5,14.0,,20\nC,1.0,13.2,295,20\n');
  %     fclose (fid);
  %     [stations, observed, sigma] = lsgravReadStations (file)
  %     % stations = [0 -12.5; 500 -14; 1000 -13.2] m, observed = [0.31; NaN; 0.295]
  %     delete (file);
  %
  %   See also lsgravWriteStations, lsgravSurveySection, lsgravInvert.

  opts = readOptions (varargin{:});
  [text, lines] = fileLines (file);
  kept = find (lines.kept);
  if (isempty (kept))
    fail ('empty', 'lsgravReadStations: %s holds no header and no stations', file);
  end
  headerLine = kept(1);
  header = text(lines.starts(headerLine):lines.ends(headerLine));
  delimiter = opts.delimiter;
  if (isempty (delimiter))
    delimiter = guessDelimiter (header);
  end
  columns = headerColumns (header, headerLine, delimiter, opts);
  data = kept(2:end);
  if (isempty (data))
    fail ('empty', 'lsgravReadStations: %s has a header (line %d) but no stations', file, headerLine);
  end
  fields = fieldBounds (text, lines, data, delimiter, numel (columns));
  table = wholeTable (file, text, lines, fields, data, delimiter, numel (columns));
  value = @(name) columnValues (text, fields, columns, name, data, table);

  x = value ('x');
  if (any (strcmp ({columns.name}, 'z')))
    z = value ('z');
  else
    z = -value ('elevation');
  end
  stations = [x, z];
  refuseDuplicates (stations, data);

  observed = value ('gz');
  if (any (strcmp ({columns.name}, 'gx')))
    observed = [observed, value('gx')];
  end
  sigma = [];
  if (any (strcmp ({columns.name}, 'sigma')))
    sigma = repmat (value ('sigma'), 1, columns(1).count);
    if (any (strcmp ({columns.name}, 'sigma_gx')))
      sigma(:, 2) = value ('sigma_gx');
    end
    checkSigma (sigma, observed, data, columns);
  elseif (nargout > 2)
    warning ('lsgrav:lsgravReadStations:noSigma', ['lsgravReadStations: %s has no sigma column, ' ...
             'so sigma is []; give lsgravInvert the standard deviation of the data as ''sigma'', s ' ...
             '(in mGal), or add a sigma column (lsgravWriteStations (..., ''sigma'', s) writes one)'], file);
  end
end

function opts = readOptions (varargin)
  opts = nameValueOptions ('lsgravReadStations', ...
                           struct ('lengthUnit', 'm', 'gravityUnit', 'mGal', 'delimiter', ''), varargin);
  for name = fieldnames (opts)'
    if (~ischar (opts.(name{1})))
      fail ('badOption', 'lsgravReadStations: option "%s" must be text', name{1});
    end
  end
  unitScale (opts.lengthUnit, 'length', 'option lengthUnit');
  unitScale (opts.gravityUnit, 'gravity', 'option gravityUnit');
  opts.delimiter = strrep (opts.delimiter, '\t', char (9));
end

function [text, lines] = fileLines (file)
  % The file's text with every line ending made a newline (and one after the last line),
  % and where each line starts and ends; kept marks the lines that are neither blank nor
  % comments. All of it is linear in the file: no line is padded to another's length.
  if (~ischar (file) || exist (file, 'file') ~= 2)
    fail ('noFile', 'lsgravReadStations: cannot find the file "%s"', num2str (file));
  end
  text = fileread (file);
  if (numel (text) >= 3 && all (double (text(1:3)) == [239 187 191]))
    text = text(4:end);                        % a UTF-8 byte-order mark
  end
  cr = find (text == char (13));
  lines.hadReturns = ~isempty (cr);
  if (~isempty (cr))
    pair = cr(cr < numel (text));
    pair = pair(text(pair + 1) == char (10));
    text(pair) = [];                            % CR LF: the LF ends the line
    text(text == char (13)) = char (10);        % a CR alone ends it too
  end
  if (isempty (text) || text(end) ~= char (10))
    text(end + 1) = char (10);
  end
  ends = find (text == char (10));
  lines.starts = [1, ends(1:end - 1) + 1];
  lines.ends = ends - 1;
  refuseInvalidText (text, ends);
  long = find (lines.ends - lines.starts + 1 > maxLineLength (), 1);
  if (~isempty (long))
    fail ('badLine', 'lsgravReadStations: line %d holds %d characters; a line holds at most %d', ...
          long, lines.ends(long) - lines.starts(long) + 1, maxLineLength ());
  end
  % Most lines start with what they hold; only the others are searched.
  first = lines.starts;
  present = true (size (first));
  c = text(first);
  rough = find (c == ' ' | c == char (9) | c == char (10));
  if (~isempty (rough))
    [first(rough), present(rough)] = firstAtOrAfter (visiblePositions (text), lines.starts(rough), ...
                                                     lines.ends(rough));
  end
  lines.kept = present;
  lines.kept(present) = text(first(present)) ~= '#';
end

function positions = visiblePositions (text)
  % Where the text holds neither a blank nor a line end.
  positions = find (text ~= ' ' & text ~= char (9) & text ~= char (10));
end

function n = maxLineLength ()
  n = 10000;
end

function refuseInvalidText (text, ends)
  % Bytes that are not UTF-8 are refused, naming the line of the first.
  high = find (text > 127);                    % numbers: chars compare as signed bytes
  if (isempty (high))
    return;
  end
  bytes = double (text);
  b = bytes(high);
  follows = zeros (size (bytes));              % continuation bytes each lead byte needs
  follows(high(b >= 194 & b <= 223)) = 1;
  follows(high(b >= 224 & b <= 239)) = 2;
  follows(high(b >= 240 & b <= 244)) = 3;
  expected = false (size (bytes));
  lead = find (follows > 0);
  bad = high(b == 192 | b == 193 | b >= 245);
  for k = 1:3
    withK = lead(follows(lead) >= k);
    beyond = withK + k > numel (bytes);
    bad = [bad, withK(beyond)];
    expected(withK(~beyond) + k) = true;
  end
  continuation = bytes >= 128 & bytes <= 191;
  bad = [bad, find(xor (expected, continuation))];
  % The second byte's range after E0, ED, F0 and F4 (no overlong forms, no surrogates).
  second = @(value, lo, hi) lead(bytes(lead) == value & lead < numel (bytes) ...
                                 & (bytes(min (lead + 1, end)) < lo | bytes(min (lead + 1, end)) > hi));
  bad = [bad, second(224, 160, 191), second(237, 128, 159), second(240, 144, 191), second(244, 128, 143)];
  if (~isempty (bad))
    line = 1 + sum (ends < min (bad));
    fail ('badEncoding', ['lsgravReadStations: line %d is not UTF-8 text; save the file as UTF-8 ' ...
          '(Latin-1 and other encodings are not read)'], line);
  end
end

function [first, present] = firstAtOrAfter (positions, starts, ends)
  % The first of the sorted positions within [starts(k), ends(k)] for each k; present
  % says whether there is one.
  if (isempty (positions))
    first = ones (size (starts));
    present = false (size (starts));
    return;
  end
  index = lookup (positions, starts - 0.5) + 1;
  present = index <= numel (positions);
  first = ones (size (starts));
  first(present) = positions(index(present));
  present = present & first <= ends;
end

function [last, present] = lastAtOrBefore (positions, starts, ends)
  if (isempty (positions))
    last = ones (size (starts));
    present = false (size (starts));
    return;
  end
  index = lookup (positions, ends);
  present = index >= 1;
  last = ones (size (starts));
  last(present) = positions(index(present));
  present = present & last >= starts;
end

function delimiter = guessDelimiter (header)
  delimiter = ',';
  for candidate = {',', ';', char(9)}
    if (any (header == candidate{1}))
      delimiter = candidate{1};
      return;
    end
  end
end

function table = columnNames ()
  % Each column's name, its aliases, and the kind of its unit (doc/station-files.md).
  table = {'x',         {'distance', 'offset', 'position'},                          'length';
           'z',         {'depth'},                                                   'length';
           'elevation', {'elev', 'height', 'altitude'},                              'length';
           'gz',        {'gravity', 'bouguer', 'anomaly', 'bouguer_anomaly', 'gravity_anomaly'}, ...
                                                                                     'gravity';
           'gx',        {},                                                          'gravity';
           'sigma',     {'error', 'uncertainty', 'std'},                             'gravity';
           'sigma_gx',  {},                                                          'gravity'};
end

function columns = headerColumns (header, lineNumber, delimiter, opts)
  % One entry per field of the header: its known name ('' for an ignored column)
  % and the factor that takes its values to metres or mGal.
  names = strtrim (strsplit (header, delimiter, 'CollapseDelimiters', false));
  columns = struct ('name', {}, 'label', {}, 'scale', {}, 'unit', {}, 'count', {});
  table = columnNames ();
  for k = 1:numel (names)
    label = regexprep (names{k}, '^"(.*)"$', '$1');
    parts = regexp (label, '^\s*([^\[\(]*?)\s*(?:[\[\(]\s*([^\]\)]*?)\s*[\]\)])?\s*$', 'tokens', 'once');
    parts(end + 1:2) = {''};                   % no unit, or not a name[unit] label
    name = regexprep (lower (parts{1}), '[\s-]+', '_');
    row = find (strcmp (table(:, 1), name) | cellfun (@(aliases) any (strcmp (aliases, name)), table(:, 2)));
    scale = 1;
    unit = '';
    if (isempty (row))
      name = '';
    else
      name = table{row, 1};
      unit = parts{2};
      if (isempty (unit))
        unit = opts.([table{row, 3} 'Unit']);
      end
      scale = unitScale (unit, table{row, 3}, sprintf ('line %d, column %d (%s)', lineNumber, k, label));
    end
    columns(k) = struct ('name', name, 'label', label, 'scale', scale, 'unit', unit, 'count', 1);
  end
  present = {columns.name};
  for name = table(:, 1)'
    where = find (strcmp (present, name{1}));
    if (numel (where) > 1)
      fail ('badHeader', 'lsgravReadStations: line %d names column %s twice (columns %d and %d)', ...
            lineNumber, name{1}, where(1), where(2));
    end
  end
  missing = setdiff ({'x', 'gz'}, present);
  if (~isempty (missing))
    fail ('missingColumn', 'lsgravReadStations: the header on line %d has no %s column; it needs %s', ...
          lineNumber, missing{1}, 'x, z or elevation, gz (gx, sigma optional)');
  end
  hasZ = any (strcmp (present, 'z'));
  hasElevation = any (strcmp (present, 'elevation'));
  if (hasZ == hasElevation)
    fail ('missingColumn', ['lsgravReadStations: the header on line %d needs exactly one of z ' ...
          '(depth, positive down) and elevation (height, positive up)'], lineNumber);
  end
  if (any (strcmp (present, 'sigma_gx')) ...
      && ~(any (strcmp (present, 'gx')) && any (strcmp (present, 'sigma'))))
    fail ('missingColumn', 'lsgravReadStations: the header on line %d has sigma_gx without gx and sigma', ...
          lineNumber);
  end
  columns(1).count = 1 + any (strcmp (present, 'gx'));
end

function fields = fieldBounds (text, lines, data, delimiter, count)
  % Where each field of the station lines starts and ends (count x stations): a line must
  % hold count fields, or one more that is blank (a trailing delimiter).
  starts = lines.starts(data);
  ends = lines.ends(data);
  isData = false (1, numel (lines.starts));
  isData(data) = true;
  separators = find (text == delimiter);
  lineOf = lookup (lines.starts, separators);
  separators = separators(isData(lineOf));
  lineOf = lineOf(isData(lineOf));
  perLine = accumarray (lineOf(:), 1, [numel(lines.starts), 1])';
  perLine = perLine(data);
  extra = find (perLine == count);             % one field more: only a blank one is tolerated
  if (~isempty (extra))
    lastSeparator = cumsum (perLine);
    last = separators(lastSeparator(extra));
    [~, visible] = firstAtOrAfter (visiblePositions (text), last + 1, ends(extra));
    trailing = ~visible;
    perLine(extra(trailing)) = count - 1;
    ends(extra(trailing)) = last(trailing) - 1;
    drop = false (size (separators));
    drop(lastSeparator(extra(trailing))) = true;
    separators(drop) = [];
  end
  wrong = find (perLine ~= count - 1, 1);
  if (~isempty (wrong))
    fail ('badLine', 'lsgravReadStations: line %d has %d fields where the header has %d', ...
          data(wrong), perLine(wrong) + 1, count);
  end
  inner = reshape (separators, count - 1, numel (data));
  fields.starts = [starts; inner + 1];
  fields.ends = [inner - 1; ends];
end

function yes = numberCharacters (c)
  % Whether each character may be part of a plain decimal: a digit, a sign, a point or e.
  % '+' to '9' holds them all and ',' and '/' besides; bytes beyond 127 compare below '+'.
  yes = (c >= '+' & c <= '9' & c ~= ',' & c ~= '/') | c == 'e' | c == 'E';
end

function table = wholeTable (file, text, lines, fields, data, delimiter, count)
  % When the station lines run to the end of the file, with line feeds alone, and every
  % field in them is a plain decimal with nothing around it, all of them in one read
  % (stations x count); else [].
  table = [];
  first = fields.starts(1, 1);
  last = fields.ends(end, end);
  if (data(end) - data(1) + 1 ~= numel (data) || data(end) ~= numel (lines.starts) || lines.hadReturns ...
      || any (fields.starts(:) > fields.ends(:)))
    return;                          % comments, blank lines or carriage returns, or empty fields
  end
  if (~plainDecimals (text(first:last + 1), delimiter))
    return;                                     % text, blanks, quotes, NaN or a malformed number
  end
  % dlmread converts correctly rounded (textscan does not) and faster than sscanf; it reads
  % the file again, from the first station line to the end.
  scanned = dlmread (file, delimiter, data(1) - 1, 0);
  if (isequal (size (scanned), [numel(data), count]))
    table = scanned;
  end
end

function ok = plainDecimals (region, delimiter)
  % Whether every field between the delimiters and line ends is a plain decimal
  % [+-]?(d+.?d*|.d+)([eE][+-]?d+)? with ASCII digits, tested on the characters and their
  % neighbours at once.
  separator = region == delimiter | region == char (10);
  ok = all (numberCharacters (region) | separator);
  if (~ok)
    return;
  end
  digit = @(c) c >= '0' & c <= '9';
  padded = [char(10), region, char(10)];        % a separator before the first and after the last
  at = @(positions, offset) padded(positions + 1 + offset);
  isSeparator = @(c) c == delimiter | c == char (10);
  signs = find (region == '+' | region == '-');
  afterE = at (signs, -1) == 'e' | at (signs, -1) == 'E';
  ok = all ((isSeparator (at (signs, -1)) & (digit (at (signs, 1)) | at (signs, 1) == '.')) ...
            | (afterE & digit (at (signs, 1))));
  es = find (region == 'e' | region == 'E');
  ok = ok && all ((digit (at (es, -1)) | at (es, -1) == '.') ...
                  & (digit (at (es, 1)) | at (es, 1) == '+' | at (es, 1) == '-'));
  dots = find (region == '.');
  ok = ok && all (digit (at (dots, -1)) | digit (at (dots, 1)));
  if (ok && (~isempty (es) || ~isempty (dots)))
    ends = [0, find(separator)];                % at most one point and one e in a field,
    fieldOfE = lookup (ends, es);               % the point before the e
    fieldOfDot = lookup (ends, dots);
    ok = ~any (diff (fieldOfE) == 0) && ~any (diff (fieldOfDot) == 0);
    if (ok && ~isempty (es) && ~isempty (dots))
      before = lookup (es, dots);               % the last e before each point
      ok = ~any (before > 0 & fieldOfE(max (before, 1)) == fieldOfDot);
    end
  end
end

function values = columnValues (text, fields, columns, name, lineNumbers, table)
  % The numbers of one column in metres or mGal. Positions must be finite numbers; a datum
  % may be missing (empty or NaN), which gives NaN. Only plain decimals with ASCII digits
  % and a point: str2double alone would take "1,5" as 15.
  k = find (strcmp ({columns.name}, name));
  if (~isempty (table) && ~any (isinf (table(:, k))))
    values = table(:, k) * columns(k).scale;
    overflow = find (isinf (values), 1);
    if (~isempty (overflow))
      fail ('badValue', ['lsgravReadStations: line %d, column %d (%s): "%s" is too large once converted ' ...
            'from %s'], lineNumbers(overflow), k, columns(k).label, ...
            text(fields.starts(k, overflow):fields.ends(k, overflow)), columns(k).unit);
    end
    return;
  end
  [first, last, empty] = trimmedField (text, fields.starts(k, :), fields.ends(k, :));
  first = first(:);                              % one row per station, like the values
  last = last(:);
  empty = empty(:);
  lengths = last - first + 1;
  missing = empty;
  short = find (lengths == 3 | lengths == 4);   % NaN, +NaN, -nan, ...
  if (~isempty (short))
    at = @(offset) reshape (lower (text(min (first(short) + offset, numel (text)))), [], 1);
    three = lengths(short) == 3;
    signed = at (0) == '+' | at (0) == '-';
    missing(short) = (three & at (0) == 'n' & at (1) == 'a' & at (2) == 'n') ...
                     | (~three & signed & at (1) == 'n' & at (2) == 'a' & at (3) == 'n');
  end
  candidate = find (~missing);
  isDatum = any (strcmp (name, {'gz', 'gx', 'sigma', 'sigma_gx'}));
  values = nan (numel (first), 1);
  number = false (numel (first), 1);
  if (~isempty (candidate))
    % Fields of digits, signs, points and exponents, that start and end as a number does and
    % scan as one number each.
    c = text;
    others = find (~numberCharacters (text));   % where no number can be
    s = first(candidate);
    e = last(candidate);
    plain = true (size (s));
    if (~isempty (others))
      plain = lookup (others, e) == lookup (others, s - 0.5);
    end
    cs = reshape (c(s), [], 1);                   % a row's characters, one per station
    ce = reshape (c(e), [], 1);
    plain = plain & ((cs >= '0' & cs <= '9') | cs == '+' | cs == '-' | cs == '.') ...
            & ((ce >= '0' & ce <= '9') | ce == '.');
    if (all (plain))
      joined = joinedFields (text, s, e);
      [scanned, count, message] = sscanf (joined, '%f');
      if (isempty (message) && count == numel (candidate) && wellFormed (joined))
        values(candidate) = scanned;
        number(candidate) = true;
      end
    end
    if (~all (number(candidate)))
      number(candidate) = exactNumbers (text, s, e);
      good = candidate(number(candidate));
      values(good) = arrayfun (@(a, b) sscanf (text(a:b), '%f'), first(good), last(good));
    end
  end
  bad = ~(number | (missing & isDatum)) | isinf (values);
  if (any (bad))
    row = find (bad, 1);
    field = text(first(row):last(row));
    if (empty(row))
      field = '';
    end
    if (number(row))
      fail ('badValue', 'lsgravReadStations: line %d, column %d (%s): "%s" is too large for a number', ...
            lineNumbers(row), k, columns(k).label, field);
    end
    what = 'a finite number';
    if (isDatum)
      what = 'a finite number, or empty or NaN for a missing datum';
    end
    if (any (field == ','))
      what = [what ' (write decimals with a point: 0.5, not 0,5)'];
    end
    fail ('badValue', 'lsgravReadStations: line %d, column %d (%s): "%s" is not %s', ...
          lineNumbers(row), k, columns(k).label, field, what);
  end
  values = values * columns(k).scale;
  overflow = find (isinf (values), 1);
  if (~isempty (overflow))
    fail ('badValue', ['lsgravReadStations: line %d, column %d (%s): "%s" is too large once converted ' ...
          'from %s'], lineNumbers(overflow), k, columns(k).label, ...
          text(first(overflow):last(overflow)), columns(k).unit);
  end
end

function [first, last, empty] = trimmedField (text, starts, ends)
  % A field without its surrounding blanks and quotes. Most fields have neither; only the
  % others are searched.
  first = starts;
  last = ends;
  empty = false (size (starts));
  edge = @(c) c == ' ' | c == char (9) | c == '"' | c == char (10);
  rough = find (starts > ends | edge (text(starts)) | edge (text(max (ends, 1))));
  if (isempty (rough))
    return;
  end
  visible = visiblePositions (text);
  [first(rough), hasFirst] = firstAtOrAfter (visible, starts(rough), ends(rough));
  last(rough) = lastAtOrBefore (visible, starts(rough), ends(rough));
  empty(rough) = ~hasFirst;
  quoted = ~empty & last > first & text(first) == '"' & text(last) == '"';
  if (any (quoted))
    [inFirst, inside] = firstAtOrAfter (visible, first(quoted) + 1, last(quoted) - 1);
    [inLast, ~] = lastAtOrBefore (visible, first(quoted) + 1, last(quoted) - 1);
    q = find (quoted);
    first(q(inside)) = inFirst(inside);
    last(q(inside)) = inLast(inside);
    empty(q(~inside)) = true;
  end
  first(empty) = starts(empty);
  last(empty) = starts(empty) - 1;
end

function joined = joinedFields (text, first, last)
  % The fields one after another, each followed by a newline, gathered in one pass.
  first = first(:)';
  last = last(:)';
  lengths = last - first + 1;
  offsets = cumsum ([1, lengths(1:end - 1) + 1]);
  index = repelem (first - offsets, lengths + 1) + (1:sum (lengths + 1));
  joined = text(index);
  joined(offsets + lengths) = char (10);
end

function ok = wellFormed (joined)
  % Whether the newline-separated fields, which sscanf took as one number each, are plain
  % decimals: a sign stands first or after the exponent's e (sscanf takes "--1"). A second
  % point or e would have made two numbers of a field.
  signs = find (joined == '+' | joined == '-');
  before = joined(max (signs - 1, 1));
  ok = all (signs == 1 | before == char (10) | before == 'e' | before == 'E');
end

function isNumber = exactNumbers (text, first, last)
  % The exact test of each field, for the files the fast scan did not take whole.
  isNumber = false (size (first));
  for j = 1:numel (first)
    isNumber(j) = ~isempty (regexp (text(first(j):last(j)), '^[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?$', ...
                                    'once'));
  end
end

function refuseDuplicates (stations, lineNumbers)
  [sorted, order] = sortrows (stations);
  same = find (all (diff (sorted, 1, 1) == 0, 2), 1);
  if (~isempty (same))
    first = sort (lineNumbers(order([same, same + 1])));
    fail ('duplicateStation', ['lsgravReadStations: lines %d and %d hold the same station ' ...
          '(x = %g m, z = %g m); give each station once'], first, sorted(same, :));
  end
end

function checkSigma (sigma, observed, lineNumbers, columns)
  names = {'sigma', 'sigma_gx'};
  if (~any (strcmp ({columns.name}, 'sigma_gx')))
    names = {'sigma', 'sigma'};
  end
  bad = ~isnan (observed) & ~(sigma > 0);      % a missing datum's sigma may be missing too
  if (any (bad(:)))
    [row, component] = find (bad, 1);
    k = find (strcmp ({columns.name}, names{component}));
    fail ('badValue', ['lsgravReadStations: line %d, column %d (%s): sigma must be a positive ' ...
          'number where there is a datum'], lineNumbers(row), k, columns(k).label);
  end
end

function scale = unitScale (unit, kind, where)
  try
    scale = lsgravUnitScale (unit, kind);
  catch err
    fail ('badUnit', 'lsgravReadStations: %s: %s', where, ...
          regexprep (err.message, '^lsgravUnitScale: ', ''));
  end
end

function fail (reason, varargin)
  error (['lsgrav:lsgravReadStations:' reason], varargin{:});
end
