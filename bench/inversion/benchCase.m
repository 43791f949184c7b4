function [observed, gridinfo, start, contrast] = benchCase (rows, columns)
  % The demo's section (1 km x 2 km, two ellipses, a slab start) on a rows x columns grid,
  % with the seed model's geometry and data.
  depth = ((0:rows - 1)' + 0.5) * 1000 / rows;
  distance = ((0:columns - 1) + 0.5) * 2000 / columns;
  gridinfo = [depth(1), depth(end), distance(1), distance(end), 0, 0, distance(1), distance(end)];
  [x, z] = meshgrid (distance, depth);
  cellSize = 1000 / rows;
  truth = min (hypot ((x - 650) / 280, (z - 230) / 110) - 1, hypot ((x - 1400) / 200, (z - 410) / 120) - 1);
  contrast = 400;
  observed = fieldFromLevel (truth, [0 contrast], gridinfo);
  start = max (max (50 - z, z - 450), max (150 - x, x - 1850)) / cellSize;
end
