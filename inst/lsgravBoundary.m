function pieces = lsgravBoundary (body, section, varargin)
  % LSGRAVBOUNDARY  The body's outline as closed polygons [x z] in metres, one per piece.
  %
  %   pieces = lsgravBoundary (result, section)
  %   pieces = lsgravBoundary (Psi, section, 'contrast', c)
  %
  %   result   the result of lsgravInvert (its Psi and contrast are used)
  %   Psi      an M x N level set of the section, negative inside, in cell units
  %   section  the section struct of lsgravSection that Psi lives on
  %
  %   The outline is the zero level set (inside where Psi <= 0), interpolated linearly
  %   between the cell centres, so it is smooth, not a staircase of cells. Where the
  %   body reaches the section's edge, the polygon runs along the edge. With fractional
  %   coverage the enclosed area is the covered area to within the coverage ramp.
  %
  %   pieces   1 x P struct, the largest piece first:
  %     outline   K x 2 [x z] corners in metres (z positive down), closed (the first
  %               corner again at the end), counter-clockwise in (x, z)
  %     holes     cell array of the piece's holes, each a closed K x 2 [x z] polygon
  %     area      m^2: the outline's area less its holes'
  %     contrast  kg/m^3 (NaN when not known: give 'contrast' with a bare Psi)
  %     mass      kg per metre of strike: contrast times area
  %
  %   Errors: lsgrav:lsgravBoundary:<reason> (badResult, badPsi, badSection,
  %   sizesDisagree, badOption).
  %
  %   Example:
  %     section = lsgravSection ((5:10:295)', 5:10:995);
  %     [x, z] = meshgrid (5:10:995, (5:10:295)');
  %     Psi = (hypot (x - 500, z - 120) - 60) / 10;        % a disk of radius 60 m
  %     p = lsgravBoundary (Psi, section, 'contrast', 400);
  %     [p.area, pi * 60^2]                                % close to each other
  %     plot (p.outline(:, 1), p.outline(:, 2)); axis ij equal;
  %
  %   See also lsgravWriteBoundary, lsgravInvert, zeroLevelSet.
  if (nargin < 2)
    print_usage ();
  end
  contrast = NaN;
  if (isobject (body) || isstruct (body))
    if (! (isscalar (body) && (isprop (body, 'Psi') || isfield (body, 'Psi'))))
      error ('lsgrav:lsgravBoundary:badResult', ...
             'lsgravBoundary: give the result of lsgravInvert, or a level set Psi and the section');
    end
    if (isprop (body, 'contrast') || isfield (body, 'contrast'))
      contrast = body.contrast;
    end
    body = body.Psi;
  end
  opts = nameValueOptions ('lsgravBoundary', struct ('contrast', contrast), varargin);
  if (! (isnumeric (opts.contrast) && isreal (opts.contrast) && isscalar (opts.contrast)))
    error ('lsgrav:lsgravBoundary:badOption', 'lsgravBoundary: contrast must be a real number (kg/m^3)');
  end
  if ((isnumeric (body) || islogical (body)) && isreal (body) && ! issparse (body))
    body = double (body);
  end
  try
    rings = lsgravInvertSession ('outline', body, section);
  catch err
    error (strrep (err.identifier, ':lsgravInvert:', ':lsgravBoundary:'), 'lsgravBoundary: %s', ...
           regexprep (err.message, '^lsgravInvert(Session)?: ', ''));
  end
  pieces = struct ('outline', {}, 'holes', {}, 'area', {}, 'contrast', {}, 'mass', {});
  for k = 1:numel (rings)
    pieces(k).outline = rings(k).outline;
    pieces(k).holes = {rings(k).holes.points};
    pieces(k).area = rings(k).area;
    pieces(k).contrast = double (opts.contrast);
    pieces(k).mass = double (opts.contrast) * rings(k).area;
  end
end
