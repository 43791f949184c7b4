function opts = nameValueOptions (caller, opts, args)
  % NAMEVALUEOPTIONS  Name, value pairs laid over the defaults in the struct opts.
  %
  %   An odd count, or a name that opts lacks, raises lsgrav:<caller>:badOption with
  %   the known names. Values are taken as given: each caller checks its own.
  id = ['lsgrav:' caller ':badOption'];
  if (mod (numel (args), 2) ~= 0)
    error (id, '%s: options come as name, value pairs', caller);
  end
  for k = 1:2:numel (args)
    name = args{k};
    if (~ischar (name) || ~isfield (opts, name))
      error (id, '%s: unknown option "%s"; known: %s', caller, num2str (name), ...
             strjoin (fieldnames (opts)', ', '));
    end
    opts.(name) = args{k + 1};
  end
end
