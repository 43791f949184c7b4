function [startPsi, smooth] = lsgravStartModel (section, kind, value, varargin)
  % LSGRAVSTARTMODEL  A starting body for lsgravInvert: from the data, slab, half-space or mask.
  %
  %   [startPsi, smooth] = lsgravStartModel (section, 'data', observed, stations, contrast, ...
  %                                          'sigma', s, ...)
  %   startPsi = lsgravStartModel (section, 'slab', [top bottom])
  %   startPsi = lsgravStartModel (section, 'halfspace', top)
  %   startPsi = lsgravStartModel (section, 'mask', inside)
  %   startPsi = lsgravStartModel (..., 'x', [left right])
  %
  %   section   the section struct (lsgravSection or lsgravSurveySection)
  %   'data'    the start lsgravInvert builds when startPsi is []: a smooth density model
  %             between 0 and the contrast, depth weighted (each cell's sensitivity to the
  %             power 1.25 weighs its first differences), fitted to chi^2 = the number of
  %             data on a coarse grid of at most 1200 cells and 150 stations; then its
  %             densest cells of the section up to its mass. observed, stations and
  %             contrast are those of lsgravInvert (physical model), and so are the
  %             options 'sigma' (required), 'outside', 'inside' and 'strike' [Inf]. smooth
  %             holds density (rows x columns, the fraction of the contrast), smoothMass
  %             (kg/m), chi2 and dataUsed of that smooth model. Data that no body is
  %             needed to fit (chi^2 <= the number of data with none) are refused
  %             (lsgrav:lsgravStartModel:noSignal).
  %   'slab'    the body fills the depths top..bottom (metres, z positive down)
  %   'halfspace'  the body fills everything below the depth top (metres)
  %   'mask'    inside is a rows x columns logical (or numeric, nonzero = inside)
  %             matrix of the cells in the body
  %   'x'       for slab and half-space: only from x = left to x = right (metres)
  %   startPsi  rows x columns double level set in cell units, negative inside and
  %             positive outside, as lsgravInvert and bandInit take it
  %
  %   For a slab or a half-space, startPsi is the signed distance to the nearest face
  %   in cells (rows for the depth faces, columns for the x faces), so its zero level
  %   lies exactly at the depths given, between cell centres too: with fractional
  %   coverage a cell cut by a face counts the part of it inside. For a mask the zero
  %   level runs along the cell edges between inside and outside cells, so both the
  %   binary and the fractional coverage give back the mask exactly; startPsi is the
  %   distance between cell centres less 1/2, exact up to 10 cells from the
  %   boundary and held at -10 or 10 beyond.
  %
  %   A start with no cell inside (startPsi > 0 everywhere), or with no cell outside,
  %   has no boundary for the front to move and is refused. Refusals raise
  %   lsgrav:lsgravStartModel:<reason>: badSection, badKind, badValue, badMask,
  %   badOption, noBoundary, and for 'data' those of lsgravInvert (noSigma, badSigma,
  %   sizesDisagree, ...) and noSignal.
  %
  %   Example:
  %     section = lsgravSection ((5:10:395)', 5:10:995);   % 40 x 100 cells of 10 m
  %     slab = lsgravStartModel (section, 'slab', [50 250], 'x', [100 900]);
  %     deep = lsgravStartModel (section, 'halfspace', 300);
  %     [x, z] = meshgrid (5:10:995, (5:10:395)');
  %     blob = lsgravStartModel (section, 'mask', hypot (x - 500, z - 200) < 80);
  %     nnz (blob <= 0)                                    % the cells of the disk
  %
  %   See also lsgravSurveySection, lsgravSection, lsgravInvert.

  checkSection (section);
  if (ischar (kind) && strcmpi (kind, 'data'))
    if (nargin < 5)
      fail ('badValue', 'lsgravStartModel: ''data'' needs observed, stations and contrast');
    end
    [startPsi, smooth] = dataStart (section, value, varargin{:});
    return;
  end
  z = section.z0 + (0:section.rows - 1)' * section.dz;
  x = section.x0 + (0:section.columns - 1) * section.dx;
  if (~ischar (kind))
    kind = '';
  end
  switch (lower (kind))
    case 'slab'
      checkDepths (value, 2, 'slab needs [top bottom] depths in metres with top < bottom');
      startPsi = repmat (max ((value(1) - z) / section.dz, (z - value(2)) / section.dz), 1, numel (x));
    case 'halfspace'
      checkDepths (value, 1, 'halfspace needs the depth of its top in metres');
      startPsi = repmat ((value - z) / section.dz, 1, numel (x));
    case 'mask'
      if (~(islogical (value) || isnumeric (value)) || ~isreal (value) ...
          || ~isequal (size (value), [section.rows, section.columns]) || any (isnan (value(:))))
        fail ('badMask', ['lsgravStartModel: the mask must be a %d x %d logical matrix ' ...
              '(the section''s size)'], ...
              section.rows, section.columns);
      end
      startPsi = maskLevelSet (full (value ~= 0));   % a sparse mask too
    otherwise
      fail ('badKind', ['lsgravStartModel: the kind of start must be ''data'', ''slab'', ' ...
                        '''halfspace'' or ''mask''']);
  end
  startPsi = limitAlongX (startPsi, x, section.dx, kind, varargin{:});
  if (~any (startPsi(:) <= 0) || ~any (startPsi(:) > 0))
    what = 'no cell is inside';
    if (any (startPsi(:) <= 0))
      what = 'every cell is inside';
    end
    fail ('noBoundary', ['lsgravStartModel: the start has no boundary in the section (%s): ' ...
          'it must hold some cells inside and some outside'], what);
  end
end

function [startPsi, smooth] = dataStart (section, observed, stations, contrast, varargin)
  opts = struct ('sigma', [], 'outside', [], 'inside', [], 'strike', Inf);
  if (mod (numel (varargin), 2) ~= 0)
    fail ('badOption', 'lsgravStartModel: options come as name, value pairs');
  end
  for k = 1:2:numel (varargin)
    if (~ischar (varargin{k}) || ~isfield (opts, varargin{k}))
      fail ('badOption', 'lsgravStartModel: the options of ''data'' are sigma, outside, inside and strike');
    end
    opts.(varargin{k}) = varargin{k + 1};
  end
  if (isempty (opts.sigma))
    fail ('noSigma', 'lsgravStartModel: ''sigma'' is required: the standard deviation of each datum (> 0)');
  end
  try
    smooth = lsgravInvertSession ('dataStart', double (observed), double (stations), section, ...
                                  double (contrast), double (opts.sigma), opts.outside, opts.inside, ...
                                  double (opts.strike));
  catch err
    error (strrep (err.identifier, 'lsgravInvert', 'lsgravStartModel'), 'lsgravStartModel: %s', ...
           regexprep (err.message, '^lsgravInvert[a-zA-Z]*: ', ''));
  end
  startPsi = smooth.Psi;
  smooth = rmfield (smooth, 'Psi');
end

function checkSection (section)
  names = {'z0', 'dz', 'x0', 'dx', 'rows', 'columns'};
  ok = isstruct (section) && isscalar (section) && all (isfield (section, names));
  for k = 1:numel (names) * ok
    v = section.(names{k});
    ok = ok && isnumeric (v) && isreal (v) && isscalar (v) && isfinite (v);
  end
  if (~ok || section.dz <= 0 || section.dx <= 0 || section.rows < 1 || section.columns < 1)
    fail ('badSection', ['lsgravStartModel: section must be the struct of lsgravSection ' ...
          '(z0, dz, x0, dx, rows, columns)']);
  end
end

function checkDepths (value, count, what)
  if (~isnumeric (value) || ~isreal (value) || numel (value) ~= count || ~all (isfinite (value)) ...
      || (count == 2 && value(1) >= value(2)))
    fail ('badValue', 'lsgravStartModel: %s', what);
  end
end

function psi = limitAlongX (psi, x, dx, kind, varargin)
  if (isempty (varargin))
    return;
  end
  range = varargin{end};
  if (numel (varargin) ~= 2 || ~strcmp (varargin{1}, 'x') || strcmpi (kind, 'mask') ...
      || ~isnumeric (range) || ~isreal (range) || numel (range) ~= 2 || ~all (isfinite (range)) ...
      || range(1) >= range(2))
    fail ('badOption', ['lsgravStartModel: the only option is ''x'', [left right] in metres ' ...
          'with left < right, for a slab or a half-space']);
  end
  psi = max (psi, max ((range(1) - x) / dx, (x - range(2)) / dx));
end

function psi = maskLevelSet (inside)
  % Distance in cells from each cell centre to the nearest centre of the other
  % kind, less 1/2, negative inside: the zero level runs along the edges between
  % inside and outside cells. Offsets up to 10 cells are searched.
  reach = 10;
  [M, N] = size (inside);
  padded = -ones (M + 2 * reach, N + 2 * reach, 'int8');   % -1: beyond the section
  padded(reach + (1:M), reach + (1:N)) = inside;
  kind = int8 (inside);
  nearest = repmat (reach + 0.5, M, N);
  for di = -reach:reach
    for dj = -reach:reach
      distance = hypot (di, dj);
      if (distance == 0 || distance > reach)
        continue;
      end
      neighbour = padded(reach + di + (1:M), reach + dj + (1:N));
      other = neighbour ~= kind & neighbour >= 0;
      nearest(other) = min (nearest(other), distance);
    end
  end
  psi = nearest - 0.5;
  psi(inside) = -psi(inside);
end

function fail (reason, varargin)
  error (['lsgrav:lsgravStartModel:' reason], varargin{:});
end
