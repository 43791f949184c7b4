function test_examples ()
  % Every script of the examples gallery runs at a small size, reaches its target
  % and writes its figure; the polygon formula that makes their data agrees with
  % the textbook cylinder.
  examples = fullfile (fileparts (mfilename ('fullpath')), '..', '..', 'examples');
  addpath (examples);                                   % seedLoop finds demo/ itself
  polygonAgainstCylinder ();

  work = tempname ();
  mkdir (work);
  here = pwd ();
  cleanup = onCleanup (@() leave (here, work));
  cd (work);
  cases = {
    % script              cell size (m)
    'dippingDyke',        20
    'dippingDyke',        15                         % once stalled as a flat lens
    'buriedCylinder',     20
    'faultStep',          20
    'sedimentaryBasin',   20
    'twoBodies',          20
    'seedLoop',           20
  };
  guideWalkthrough (fullfile (examples, '..'), work);
  for k = 1:rows (cases)
    [name, cellSize] = cases{k, :};
    [reason, output] = runExample (fullfile (examples, [name '.m']), cellSize);
    assert (strcmp (reason, 'target'), '%s at %g m cells stopped: %s\n%s', name, cellSize, ...
            reason, output);
    info = dir ([name '.png']);
    assert (numel (info) == 1 && info.bytes > 10000, '%s wrote no figure', name);
  end
end

function [reason, output] = runExample (file, cellSize)
  % A workspace of its own for each script, with only cellSize set.
  output = evalc ('source (file)');
  if (exist ('result', 'var'))
    reason = result.stopReason;
  else
    reason = stopReason;                     % seedLoop keeps its own
  end
end

function guideWalkthrough (root, work)
  % The guide's code blocks, run in order as a new user would from the repository
  % root (a folder here that links to inst/, examples/ and demo/; the modules are
  % already on the path), reach the target and write the figure.
  mkdir (fullfile (work, 'guide'));
  for folder = {'inst', 'examples', 'demo'}
    [status, message] = symlink (canonicalize_file_name (fullfile (root, folder{1})), ...
                                 fullfile (work, 'guide', folder{1}));
    assert (status == 0, message);
  end
  blocks = regexp (fileread (fullfile (root, 'doc', 'guide.md')), '```matlab\n(.*?)```', 'tokens');
  code = strjoin (cellfun (@(b) b{1}, blocks, 'uniformoutput', false), "\n");
  cd (fullfile (work, 'guide'));
  warning ('off', 'all', 'local');            % build/mex is not in this folder
  output = evalGuide (code);
  assert (! isempty (strfind (output, 'target after')), 'the guide''s inversion:\n%s', output);
  assert (exist ('myModel.png', 'file') && exist ('predicted.csv', 'file'));
  cd (work);
end

function output = evalGuide (code__)
  output = evalc (code__);
end

function polygonAgainstCylinder ()
  % Regular polygons inscribed in a circle approach 2*pi*G*rho*R^2*(z, x)/(x^2 + z^2)
  % (gz down, gx towards the body), their area deficit falling as 1/K^2.
  G = 6.6743e-11;
  R = 50;
  depth = 150;
  stations = [(-500:50:500)', zeros(21, 1)];
  closed = 2 * pi * G * 400 * R^2 * [depth, 0] ./ (stations(:, 1) .^ 2 + depth ^ 2) * 1e5;
  closed(:, 2) = 2 * pi * G * 400 * R^2 * -stations(:, 1) ./ (stations(:, 1) .^ 2 + depth ^ 2) * 1e5;
  errors = [];
  for K = [64 256]
    angle = (0:K - 1)' * 2 * pi / K;
    corners = [R * cos(angle), depth + R * sin(angle)];
    g = polygonGravity (corners, 400, stations);
    errors(end + 1) = max (abs (g(:) - closed(:))) / max (abs (closed(:)));
    assert (polygonGravity (flipud (corners), 400, stations), g, 1e-12);
  end
  assert (errors(2) < 2e-4, 'a 256-gon is off the cylinder by %g', errors(2));
  assert (errors(1) / errors(2) > 14 && errors(1) / errors(2) < 18, 'rate %g, not 16', ...
          errors(1) / errors(2));
end

function leave (here, work)
  cd (here);
  confirm_recursive_rmdir (false, 'local');
  rmdir (work, 's');
end
