function drawDemo (file, model, snapshots, finalPsi, observed, computed, history)
  % DRAWDEMO  The figure of lsgravDemo, written to file as PNG without a display.
  %
  %   Panels: the true body with the recovered boundary over the iterations, the
  %   final body against the true one, observed and computed gravity along the line,
  %   and the misfit per iteration.

  device = selectHeadlessToolkit ();
  figureHandle = figure ('visible', 'off', 'position', [0 0 1000 720]);
  x = model.distance;
  z = model.depth;
  truth = double (model.truePsi <= 0);

  subplot (2, 2, 1);
  imagesc (x, z, truth);
  colormap (flipud (gray (4)) * 0.6 + 0.4);
  hold on;
  colours = jet (numel (snapshots));
  for k = 1:numel (snapshots)
    contour (x, z, snapshots{k}, [0 0], 'linecolor', colours(k, :));
  end
  hold off;
  title ('true body, boundary every 10 iterations');
  xlabel ('distance (m)');
  ylabel ('depth (m)');

  subplot (2, 2, 2);
  imagesc (x, z, truth + 2 * double (finalPsi <= 0));
  title ('light: true only, mid: recovered only, dark: both');
  xlabel ('distance (m)');
  ylabel ('depth (m)');

  subplot (2, 2, 3);
  peak = max (abs (observed(:)));
  plot (x, observed(:, 1) / peak, 'k.', x, observed(:, 2) / peak, 'b.');
  hold on;
  plot (x, computed(:, 1) / peak, 'r-', 'linewidth', 2);
  plot (x, computed(:, 2) / peak, 'm-', 'linewidth', 2);
  hold off;
  legend ('observed g_z', 'observed g_x', 'computed g_z', 'computed g_x');
  title ('gravity at the stations / largest datum');
  xlabel ('distance (m)');

  subplot (2, 2, 4);
  semilogy (0:numel (history.misfit) - 1, history.misfit / history.misfit(1), 'k-');
  title ('misfit / first misfit');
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
