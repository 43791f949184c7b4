function model = demoModel (rows, columns)
  % DEMOMODEL  Geometry, true body and starting body of the synthetic inversion.
  %
  %   model = demoModel (rows, columns)
  %
  %   A section 1 km deep and 2 km wide (for 100 x 200 cells of 10 m; other grid
  %   sizes scale the cells, not the section), stations on the surface above every
  %   column. Fields of model:
  %     gridinfo   the 8 geometry values of fieldFromLevel, in metres
  %     depth      rows x 1, depth of each row's cell centres (m)
  %     distance   1 x columns, distance of each column (and station) along the line (m)
  %     contrast   density contrast of the body (kg/m^3), rhos = [0 contrast]
  %     truePsi    level-set grid of the true body: two ellipses, negative inside
  %     startPsi   the starting body: a broad shallow slab

  width = 2000;
  height = 1000;
  rowStep = height / rows;
  columnStep = width / columns;
  depth = ((0:rows - 1)' + 0.5) * rowStep;
  distance = ((0:columns - 1) + 0.5) * columnStep;
  model.gridinfo = [depth(1), depth(end), distance(1), distance(end), 0, 0, ...
                    distance(1), distance(end)];
  model.depth = depth;
  model.distance = distance;
  model.contrast = 400;

  [x, z] = meshgrid (distance, depth);
  % Centre (x, z), half-widths (a along the line, b in depth), all in metres.
  bodyA = ellipse (x, z, 650, 230, 280, 110);
  bodyB = ellipse (x, z, 1400, 410, 200, 120);
  model.truePsi = min (bodyA, bodyB);
  % A slab from 50 m to 450 m depth under most of the line: more mass than the
  % truth, so the front mostly retreats.
  model.startPsi = max (max (50 - z, z - 450), max (150 - x, x - 1850));
end

function psi = ellipse (x, z, centreX, centreZ, a, b)
  % Negative inside, roughly the distance to the boundary in metres near it.
  psi = (hypot ((x - centreX) / a, (z - centreZ) / b) - 1) * min (a, b);
end
