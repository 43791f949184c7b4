function ensembleFigure (file = 'doc/ensemble.png')
  % ensembleFigure (file): draws doc/ensemble.png, the probability map of the default
  % lsgravEnsemble on the demo's survey (two ellipses, 400 kg/m^3, gz and gx at 200
  % stations, 1% noise drawn as lsgravDemo draws it), with the true bodies dashed.
  % Headless, through gnuplot. Run from the repository root with the modules on the path:
  %   octave-cli --eval "addpath('build/mex', 'inst', 'doc'); ensembleFigure"
  depth = (5:10:995)';  distance = 5:10:1995;
  section = lsgravSection (depth, distance);
  stations = [distance(:), zeros(200, 1)];
  [x, z] = meshgrid (distance, depth);
  ellipse = @(cx, cz, a, b) (hypot ((x - cx) / a, (z - cz) / b) - 1) * min (a, b);
  truth = min (ellipse (650, 230, 280, 110), ellipse (1400, 410, 200, 120)) / 10;
  g = sectionGravity (truth, section, stations, 400, 'coverage', 'fractional');
  sigma = 0.01 * max (abs (g(:)));
  rng (7);
  observed = g + sigma * randn (size (g));
  e = lsgravEnsemble (observed, stations, section, 400, 'sigma', sigma);
  probable = e.probability >= 0.5;
  iou = nnz (probable & truth <= 0) / nnz (probable | truth <= 0);
  printf ('%d of %d members fit; mass %.4g to %.4g kg/m; IoU of p >= 0.5 with the truth %.2f\n', ...
          e.fitting, numel (e.fits), e.massRange, iou);
  lsgravPlot (e, file, 'truth', truth, 'resolution', 90);
end
