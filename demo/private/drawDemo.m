function drawDemo (file, model, boundaries, observed, computed, relativeChi2)
  % DRAWDEMO  The figure of lsgravDemo, written to file as PNG without a display.
  %
  %   Panels: the true body with the starting and the recovered boundary, the final
  %   body against the true one, observed and computed gravity (mGal) along the line,
  %   and chi^2 / target per iteration. boundaries holds the level sets in cell units.

  device = selectHeadlessToolkit ();
  figureHandle = figure ('visible', 'off', 'position', [0 0 1000 720]);
  x = model.distance;
  z = model.depth;
  truth = double (model.truePsi <= 0);

  subplot (2, 2, 1);
  imagesc (x, z, truth);
  colormap (flipud (gray (4)) * 0.6 + 0.4);
  hold on;
  colours = [0 0 1; 1 0 0];
  for k = 1:numel (boundaries)
    contour (x, z, boundaries{k}, [0 0], 'linecolor', colours(k, :), 'linewidth', 2);
  end
  hold off;
  title ('truth (grey), start (blue), result (red)');
  xlabel ('distance (m)');
  ylabel ('depth (m)');

  subplot (2, 2, 2);
  imagesc (x, z, truth + 2 * double (boundaries{end} <= 0));
  title ('light: true, mid: recovered, dark: both');
  xlabel ('distance (m)');
  ylabel ('depth (m)');

  subplot (2, 2, 3);
  plot (x, observed(:, 1), 'k.', x, observed(:, 2), 'b.');
  hold on;
  plot (x, computed(:, 1), 'r-', 'linewidth', 2);
  plot (x, computed(:, 2), 'm-', 'linewidth', 2);
  hold off;
  legend ('observed g_z', 'observed g_x', 'computed g_z', 'computed g_x');
  title ('gravity at the stations (mGal)');
  xlabel ('distance (m)');

  subplot (2, 2, 4);
  semilogy (0:numel (relativeChi2) - 1, relativeChi2, 'k-', [0, numel(relativeChi2) - 1], [1 1], 'r--');
  title ('chi^2 / target (the number of data)');
  xlabel ('iteration');
  grid on;

  print (figureHandle, device, '-r80', file);
  close (figureHandle);
end

function device = selectHeadlessToolkit ()
  % Octave without a display (or without Qt, as octave-cli) draws through gnuplot,
  % whose PNG device is cairo's; MATLAB needs nothing here.
  device = '-dpng';
  if (~exist ('OCTAVE_VERSION', 'builtin'))
    return;
  end
  toolkits = available_graphics_toolkits ();
  if (isempty (getenv ('DISPLAY')) || ~any (strcmp (toolkits, 'qt')))
    if (~any (strcmp (toolkits, 'gnuplot')))
      error ('lsgrav:lsgravDemo:noGnuplot', ...
             'lsgravDemo: drawing without a display needs gnuplot (Debian: gnuplot-nox)');
    end
    warning ('off', 'Octave:gnuplot-graphics');
    warning ('off', 'print:nogs');             % PNG goes through cairo, not gs
    graphics_toolkit ('gnuplot');
    device = '-dpngcairo';
  end
end
