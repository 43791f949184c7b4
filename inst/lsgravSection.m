% LSGRAVSECTION  The geometry of a vertical section of rectangular cells, in metres.
%
%   section = lsgravSection(z, x)
%
%   z        depths of the cell centres of rows 0 ... M-1, metres, positive down:
%            a real vector of at least 2 finite values, evenly spaced and increasing.
%   x        positions of the cell centres of columns 0 ... N-1, metres, likewise.
%   section  1 x 1 struct of double scalars, as sectionGravity, sectionGravityDelta and
%            lsgravInvert take it:
%              z0, dz       depth of row 0 and the row spacing (dz > 0)
%              x0, dx       position of column 0 and the column spacing (dx > 0)
%              rows, columns  M and N: the level-set grid Psi is M x N
%            Cell (r, c) (0-based) is centred at (x0 + c*dx, z0 + r*dz), spans dx by dz
%            about that centre, and is pixel r + c*M of Psi.
%
%   The spacing must be uniform: every centre within 1e-6 of a spacing of
%   z0 + r*dz (x0 + c*dx). Errors: lsgrav:lsgravSection:badZ, badX (not a real
%   vector of at least 2 finite values), nonPositive (decreasing or repeated centres),
%   nonUniform (uneven spacing), badSection (a spacing or a coordinate outside the
%   ranges that sectionGravity accepts).
%
%   Example:
%     section = lsgravSection(5:10:995, -995:10:995)   % 100 x 200 cells of 10 m
%
%   See also sectionGravity, sectionGravityDelta.
function section = lsgravSection (z, x)
  if (nargin != 2)
    print_usage ();
  end
  [z0, dz, M] = centres (z, 'z', 'badZ');
  [x0, dx, N] = centres (x, 'x', 'badX');
  section = struct ('z0', z0, 'dz', dz, 'x0', x0, 'dx', dx, 'rows', M, 'columns', N);
  % The ranges of every function that takes a section, checked by the compiled check.
  try
    lsgravInvertSession ('checkSection', section);
  catch err
    error ('lsgrav:lsgravSection:badSection', 'lsgravSection: %s', ...
           regexprep (err.message, '^lsgravInvert(Session)?: ', ''));
  end
end

function [first, spacing, count] = centres (v, name, reason)
  if (! (isnumeric (v) && isreal (v) && isvector (v) && numel (v) >= 2) || issparse (v))
    error (['lsgrav:lsgravSection:' reason], ...
           '%s must be a real vector of at least 2 cell centres in metres', name);
  end
  v = double (v(:));
  if (! all (isfinite (v)))
    error (['lsgrav:lsgravSection:' reason], '%s must be finite (no NaN or Inf)', name);
  end
  steps = diff (v);
  if (any (steps <= 0))
    error ('lsgrav:lsgravSection:nonPositive', ...
           ['%s must increase: the spacing must be positive ' ...
            '(flip the vector and the grid if it runs backwards)'], name);
  end
  count = numel (v);
  first = v(1);
  spacing = (v(end) - v(1)) / (count - 1);
  deviation = max (abs (v - (first + (0:count - 1)' * spacing)));
  if (deviation > 1e-6 * spacing)
    error ('lsgrav:lsgravSection:nonUniform', ...
           '%s must be evenly spaced: a centre lies %g m from the spacing %g m', name, deviation, spacing);
  end
end
