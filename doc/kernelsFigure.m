function kernelsFigure (file = 'doc/kernels.png')
  % kernelsFigure (file): draws doc/kernels.png, the seed point-mass kernel
  % (fieldFromLevel) and the physical cell kernel (sectionGravity) on one body, a buried
  % horizontal cylinder, against the textbook line mass. Headless, through gnuplot.
  % Run from the repository root with the modules on the path:
  %   octave-cli --eval "addpath('build/mex', 'inst', 'doc'); kernelsFigure"
  R = 100; depth = 300; rho = 500; h = 5; G = 6.6743e-11;
  section = lsgravSection (h/2:h:800, -2000 + h/2:h:2000);
  [X, Z] = meshgrid (-2000 + h/2:h:2000, h/2:h:800);
  Psi = (hypot (X, Z - depth) - R) / h;
  x = (-2000 + h/2:4*h:2000)';
  physical = sectionGravity (Psi, section, [x, zeros(size (x))], rho, 'coverage', 'fractional');
  gridinfo = [h/2, 800 - h/2, -2000 + h/2, 2000 - h/2, 0, 0, -2000 + h/2, 2000 - h/2];
  seed = fieldFromLevel (Psi, [0 rho], gridinfo);
  seedX = (-2000 + h/2:h:2000)';
  line = 2 * pi * G * rho * R^2 * depth ./ (x.^2 + depth^2) * 1e5;
  point = (1 + (x / depth).^2).^(-1.5);

  warning ('off', 'Octave:gnuplot-graphics');
  warning ('off', 'print:nogs');
  graphics_toolkit ('gnuplot');
  f = figure ('visible', 'off', 'position', [0 0 1000 450]);
  subplot (1, 2, 1);
  plot (x, line, 'k-', 'linewidth', 2, x, physical(:, 1), 'r--', 'linewidth', 2);
  legend ('textbook line mass 2\pi G\rho R^2 z/(x^2+z^2)', 'sectionGravity (cells of 5 m)');
  title (sprintf ('cylinder, R = %d m, %d m deep, %d kg/m^3', R, depth, rho));
  xlabel ('x (m)');
  ylabel ('g_z (mGal)');
  subplot (1, 2, 2);
  every = 1:25:numel (x);
  semilogy (x, line / max (line), 'k-', 'linewidth', 2, x, physical(:, 1) / max (physical(:, 1)), 'r--', ...
            'linewidth', 2, seedX, seed(:, 1) / max (seed(:, 1)), 'b-', 'linewidth', 2, ...
            x(every), point(every), 'go', 'markersize', 6);
  legend ('line mass 1/(1+x^2/z^2)', 'sectionGravity', 'fieldFromLevel (seed)', ...
          'point mass (1+x^2/z^2)^{-3/2}', 'location', 'south');
  title (sprintf ('g_z over its peak (the seed''s peak: %.1e, no unit)', max (seed(:, 1))));
  xlabel ('x (m)');
  axis ([-2000 2000 1e-3 1.2]);
  print (f, '-dpngcairo', '-r80', file);
  close (f);
end
