function build_mex (outdir)
  % BUILD_MEX  Build the lsgrav modules with the mex command of Octave or MATLAB.
  %
  %   build_mex ()        builds into a folder "mex" beside this file
  %   build_mex (outdir)  builds into outdir (made when missing)
  %
  %   Builds every module of the toolbox (frontStep, bandRefresh, bandInit,
  %   fieldFromLevel, fieldDeltaBand, ...) for users without CMake. Needs a C++17
  %   compiler, FFTW3 and SLEEF (Debian: libfftw3-dev, libsleef-dev). Add outdir to
  %   the path to use the modules.
  %
  %   The modules and their sources are read from the folders: each add_mex_module
  %   call of a CMakeLists.txt is a module, built from the same-named .cpp beside it,
  %   and every other .cpp of a top-level folder whose CMakeLists.txt builds a library or
  %   a module is a source that the modules link; on Linux only mexFunction and mexVersion are
  %   exported (mexglue/mexExports.map).

  root = fileparts (mfilename ('fullpath'));
  if (nargin < 1 || isempty (outdir))
    outdir = fullfile (root, 'mex');
  end
  if (~exist (outdir, 'dir'))
    mkdir (outdir);
  end
  isOctave = exist ('OCTAVE_VERSION', 'builtin') ~= 0;

  [folders, modules] = toolboxLayout (root);
  includes = strcat ('-I', fullfile (root, folders));
  libraries = {'-lfftw3', '-lsleef'};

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
    hostFlags = {};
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

  % Every source is compiled once, into a scratch folder named after its own folder.
  % Each module links its own object and, through an archive where one can be made,
  % only the objects it needs.
  objects = {};
  for i = 1:numel (folders)
    listing = dir (fullfile (root, folders{i}, '*.cpp'));
    if (isempty (listing))
      continue;
    end
    for source = setdiff (fullfile (root, folders{i}, {listing.name}), modules(:, 2)')
      objects{end + 1} = compileObject (source{1}, folders{i}, includes, hostFlags, isOctave);
    end
  end
  archive = makeArchive (objects);
  for i = 1:size (modules, 1)
    [name, source] = modules{i, :};
    fprintf ('build_mex: %s\n', name);
    moduleObject = compileObject (source, 'modules', includes, hostFlags, isOctave);
    if (isOctave)
      mex (moduleObject, archive{:}, libraries{:}, '-o', fullfile (outdir, [name '.mex']));
    else
      mex (hostFlags{:}, moduleObject, archive{:}, libraries{:}, '-outdir', outdir, '-output', name);
    end
  end
  if (isOctave)
    clear restore;
  end
end

function [folders, modules] = toolboxLayout (root)
  % The source folders and the modules, read from the CMake build so that no list is kept
  % twice: a source folder is a top-level folder whose CMakeLists.txt builds a library or
  % a module (and mexglue, the host side of every module); a module is an add_mex_module call,
  % {name, its source} per row.
  folders = {'mexglue'};
  modules = cell (0, 2);
  listing = dir (root);
  for i = 1:numel (listing)
    cmakeFile = fullfile (root, listing(i).name, 'CMakeLists.txt');
    if (~listing(i).isdir || listing(i).name(1) == '.' || ~exist (cmakeFile, 'file'))
      continue;
    end
    text = fileread (cmakeFile);
    if (~isempty (regexp (text, '^\s*add_((host_)?library|mex_module)\s*\(', 'lineanchors', 'once')))
      folders{end + 1} = listing(i).name;
    end
    names = regexp (text, '^\s*add_mex_module\s*\(\s*(\w+)', 'tokens', 'lineanchors');
    for name = [names{:}]
      modules(end + 1, :) = {name{1}, fullfile(root, listing(i).name, [name{1} '.cpp'])};
    end
  end
  folders = unique (folders);
end

function object = compileObject (source, folder, includes, hostFlags, isOctave)
  % The object file of one source, in the given folder of the current (scratch) folder.
  [~, name] = fileparts (source);
  folder = fullfile (pwd (), folder);
  if (~exist (folder, 'dir'))
    mkdir (folder);
  end
  object = fullfile (folder, [name '.o']);
  if (isOctave)
    mex ('-c', includes{:}, source, '-o', object);
  else
    mex (hostFlags{:}, '-c', includes{:}, source, '-outdir', folder);
    if (~exist (object, 'file'))
      object = fullfile (folder, [name '.obj']);  % Windows
    end
  end
end

function archive = makeArchive (objects)
  % {an archive of the objects} where ar is at hand, else the objects themselves.
  archive = fullfile (pwd (), 'liblsgrav.a');
  quoted = sprintf (' "%s"', objects{:});
  [status, ~] = system (sprintf ('ar rcs "%s"%s', archive, quoted));
  if (status == 0)
    archive = {archive};
  else
    archive = objects;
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
