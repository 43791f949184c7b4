function test_help_examples ()
  % The example of every help text runs as it stands in a fresh session (a child
  % octave-cli with this load path): each .m file under inst/ (the module help files in
  % inst/help/ included) and demo/ whose help has an "Example:" or "Examples:" section.
  % The figures stay invisible.
  root = fullfile (fileparts (mfilename ('fullpath')), '..', '..');
  addpath (fullfile (root, 'demo'));
  files = [mFiles(fullfile (root, 'inst')), mFiles(fullfile (root, 'demo'))];

  failures = {};
  ran = {};
  for i = 1:numel (files)
    code = exampleOf (files{i});
    if (isempty (code))
      continue;
    end
    [~, name] = fileparts (files{i});
    message = runInFreshSession (code);
    ran{end + 1} = name;
    if (! isempty (message))
      failures{end + 1} = sprintf ('help %s: the example fails: %s\n%s', name, message, code);
    end
  end
  assert (isempty (failures), '%s', strjoin (failures, "\n\n"));
  % Every module help file has an example, so an extraction that finds none is broken.
  for module = {'bandInit', 'frontStep', 'bandRefresh', 'fieldFromLevel', 'fieldDeltaBand'}
    assert (any (strcmp (ran, module{1})), 'no example found in help %s', module{1});
  end
end

function files = mFiles (folder)
  % Every .m below folder, private folders left out (their help is not shown).
  files = {};
  listing = dir (folder);
  for i = 1:numel (listing)
    name = listing(i).name;
    if (listing(i).isdir && ! any (strcmp (name, {'.', '..', 'private'})))
      files = [files, mFiles(fullfile (folder, name))];
    elseif (! listing(i).isdir && numel (name) > 2 && strcmp (name(end-1:end), '.m'))
      files{end + 1} = fullfile (folder, name);
    end
  end
end

function code = exampleOf (file)
  % The lines after "Example:" in the first comment block, up to the first empty
  % comment line, without the comment signs and their common indentation.
  lines = strsplit (fileread (file), "\n");
  code = '';
  start = find (! cellfun (@isempty, regexp (lines, '^\s*%\s*Examples?:\s*$', 'once')), 1);
  if (isempty (start))
    return;
  end
  body = {};
  for k = start + 1:numel (lines)
    text = regexp (lines{k}, '^\s*%(.*)$', 'tokens', 'once');
    if (isempty (text) || isempty (strtrim (text{1})))
      break;
    end
    body{end + 1} = text{1};
  end
  indent = min (cellfun (@(line) find (line != ' ', 1) - 1, body));
  code = strjoin (cellfun (@(line) line(indent + 1:end), body, 'UniformOutput', false), "\n");
end

function failure = runInFreshSession (code)
  % '' when the code runs to its end in a child Octave, else what it printed last.
  script = sprintf ("set (0, 'defaultfigurevisible', 'off');\n%s\ndisp ('example: done');", code);
  [status, output] = lsgravChild (script);
  failure = '';
  if (status != 0 || isempty (strfind (output, 'example: done')))
    failure = sprintf ('status %d, output:\n%s', status, output(max (1, end - 2000):end));
  end
end
