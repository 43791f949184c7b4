function build_mex (outdir)
  % BUILD_MEX  Build the lsgrav modules with the mex command of Octave or MATLAB.
  %
  %   build_mex ()        builds into a folder "mex" beside this file
  %   build_mex (outdir)  builds into outdir (made when missing)
  %
  %   Builds frontStep, bandRefresh, bandInit, fieldFromLevel and fieldDeltaBand, for
  %   users without CMake. Needs a C++17 compiler and, for the two gravity modules,
  %   FFTW3 (Debian: libfftw3-dev). Add outdir to the path to use the modules.
  %
  %   Each module is mexglue/mexEntry.cpp, compiled with the name of its entry
  %   function, and the sources of its subsystems; on Linux only mexFunction and
  %   mexVersion are exported (mexglue/mexExports.map).

  root = fileparts (mfilename ('fullpath'));
  if (nargin < 1 || isempty (outdir))
    outdir = fullfile (root, 'mex');
  end
  if (~exist (outdir, 'dir'))
    mkdir (outdir);
  end
  isOctave = exist ('OCTAVE_VERSION', 'builtin') ~= 0;

  in = @(folder, names) fullfile (root, folder, names);
  engine = [in('narrowband', {'NBcont2D.cpp', 'narrowband2D.cpp', 'nearestCurvePoints.cpp', ...
                              'velocityExtension.cpp', 'levelSetStep.cpp', 'advanceFront.cpp', 'zeroCrossingPoints.cpp', 'allocationFailure.cpp'}), ...
            in('narrowband_mex', {'narrowband2Dmex.cpp'})];
  gravity = in('gravity', {'GravCalc2D.cpp', 'GravCalcFast.cpp', 'gravityArgs.cpp'});
  levelSetFlags = {['-I' fullfile(root, 'narrowband')], ['-I' fullfile(root, 'narrowband_mex')]};
  gravityFlags = {['-I' fullfile(root, 'gravity')], '-lfftw3'};

  modules = {
    % module, entry function, sources, flags
    'frontStep',      'frontStepEntry',      [engine, in('narrowband_mex', {'frontStep.cpp'})],   levelSetFlags
    'bandRefresh',    'bandRefreshEntry',    [engine, in('narrowband_mex', {'bandRefresh.cpp'})], levelSetFlags
    'bandInit',       'bandInitEntry',       [engine, in('narrowband_mex', {'bandInit.cpp'})],    levelSetFlags
    'fieldFromLevel', 'fieldFromLevelEntry', [gravity, in('gravity', {'fieldFromLevel.cpp'})],    gravityFlags
    'fieldDeltaBand', 'fieldDeltaBandEntry', [gravity, in('gravity', {'fieldDeltaBand.cpp'})],    gravityFlags
  };

  exportMap = fullfile (root, 'mexglue', 'mexExports.map');
  onLinux = isunix () && ~ismac ();
  if (isOctave)
    % mkoctfile takes its compiler and linker flags from the environment.
    restore = restoreEnvironment ({'CXXFLAGS', 'LDFLAGS'});
    setenv ('CXXFLAGS', '-O2 -std=c++17 -fvisibility=hidden');
    ldflags = [mkoctfileValue('LDFLAGS') ' -pthread'];
    if (onLinux)
      ldflags = [ldflags ' -Wl,--version-script=' exportMap];
    end
    setenv ('LDFLAGS', ldflags);
  else
    hostFlags = {'CXXFLAGS=$CXXFLAGS -std=c++17 -fvisibility=hidden', 'LDFLAGS=$LDFLAGS -pthread'};
    if (onLinux)
      % Our map replaces MATLAB's own: the modules export mexFunction and mexVersion only.
      hostFlags = [hostFlags, {['LINKEXPORT=-Wl,--version-script,' exportMap], 'LINKEXPORTVER='}];
    end
  end

  % Object files of mex land in the current folder: build in a scratch folder.
  scratch = tempname ();
  mkdir (scratch);
  here = pwd ();
  cleanup = onCleanup (@() leaveScratch (here, scratch));
  cd (scratch);

  glue = fullfile (root, 'mexglue');
  for i = 1:size (modules, 1)
    [name, entry, sources, flags] = modules{i, :};
    common = [{['-I' glue], ['-DLSGRAV_ENTRY=' entry]}, flags, {fullfile(glue, 'mexEntry.cpp')}, sources];
    fprintf ('build_mex: %s\n', name);
    if (isOctave)
      mex (common{:}, '-o', fullfile (outdir, [name '.mex']));
    else
      mex (hostFlags{:}, common{:}, '-outdir', outdir, '-output', name);
    end
  end
  if (isOctave)
    clear restore;
  end
end

function value = mkoctfileValue (name)
  [~, value] = system (sprintf ('"%s" -p %s', fullfile (OCTAVE_HOME (), 'bin', 'mkoctfile'), name));
  value = strtrim (value);
end

function restore = restoreEnvironment (names)
  % An object that puts the named environment variables back when it is cleared.
  values = cellfun (@getenv, names, 'UniformOutput', false);
  restore = onCleanup (@() putEnvironment (names, values));
end

function putEnvironment (names, values)
  for i = 1:numel (names)
    if (isempty (values{i}))
      unsetenv (names{i});  % unset, so that mkoctfile falls back on its own defaults
    else
      setenv (names{i}, values{i});
    end
  end
end

function leaveScratch (here, scratch)
  cd (here);
  if (exist ('OCTAVE_VERSION', 'builtin') ~= 0)
    ask = confirm_recursive_rmdir (false);  % Octave would ask before removing the folder
    rmdir (scratch, 's');
    confirm_recursive_rmdir (ask);
  else
    rmdir (scratch, 's');
  end
end
