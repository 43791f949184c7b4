function readStationsOctave (n = 100000)
  % readStationsOctave (n): lsgravReadStations against Octave's own csvread of the same
  % numbers, n stations [x z gz sigma], both in this one run (the median of 7 reads each,
  % taken in turn).
  % The reader's file has its header; csvread reads the same lines without it. Also the
  % time of a file of one line of a million characters, which the reader refuses.
  % Run from the repository root, for example
  %   octave-cli --eval "addpath('inst', 'bench/stations'); readStationsOctave"
  folder = tempname ();
  mkdir (folder);
  cleanup = onCleanup (@() confirmRemove (folder));
  rand ('seed', 3);
  values = [(0:n-1)' * 10, -100 * rand(n, 1), randn(n, 1), 0.01 + 0.01 * rand(n, 1)];
  withHeader = fullfile (folder, 'stations.csv');
  numbersOnly = fullfile (folder, 'numbers.csv');
  lines = sprintf ('%.12g,%.12g,%.12g,%.12g\n', values');
  writeText (withHeader, ['x,z,gz,sigma' char(10) lines]);
  writeText (numbersOnly, lines);

  [readerTime, csvreadTime] = medianTimes (@() lsgravReadStations (withHeader), @() csvread (numbersOnly), 7);
  [s, o, e] = lsgravReadStations (withHeader);
  assert ([s o e], csvread (numbersOnly), 1e-12);

  longLine = fullfile (folder, 'long.csv');
  writeText (longLine, ['x,z,gz' char(10) repmat('1', 1, 1e6) char(10)]);
  tic;
  try
    lsgravReadStations (longLine);
  catch
  end
  longTime = toc;

  printf ('| stations | lsgravReadStations [s] | csvread [s] | ratio |\n|---:|---:|---:|---:|\n');
  printf ('| %d | %.3f | %.3f | %.2fx |\n', n, readerTime, csvreadTime, readerTime / csvreadTime);
  printf ('A line of a million characters is refused after %.3f s.\n', longTime);
end

function [a, b] = medianTimes (f, g, repeats)
  % The median times of f and g, called in turn, so that both see the same machine.
  times = zeros (2, repeats);
  for k = 1:repeats
    tic;
    f ();
    times(1, k) = toc;
    tic;
    g ();
    times(2, k) = toc;
  end
  a = median (times(1, :));
  b = median (times(2, :));
end

function writeText (file, text)
  fid = fopen (file, 'w');
  fwrite (fid, text);
  fclose (fid);
end

function confirmRemove (folder)
  confirm_recursive_rmdir (false, 'local');
  rmdir (folder, 's');
end
