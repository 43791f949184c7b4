function test_levelset_badInputs ()
  % Every bad argument is refused through the module's own path, in a child Octave so
  % that a crash fails this test: the message, a 0x0 double result, the pause of
  % frontStep only, and a child that goes on to print its marker and exit with 0.
  fs = 'frontStep (s, p)';
  br = 'bandRefresh (s)';
  headLen    = 'headLocs must be a real int32 array with at least bw+2 entries';
  headOrder  = 'headLocs must start at 0, never decrease and end within the length of indices';
  velLength  = 'velExtInd must be a real int32 array at least as long as indices';
  velLayers  = 'velExtInd entries of layers 1..bw must be band positions in the layer before';
  curveShape = 'curvePts must be a real double K-by-2 matrix of [row col] points';
  locNBPos   = 'locNB must hold the band position of every band pixel and -1 elsewhere';
  pertShape  = 'perturbation must be a real double array with one value per curve point';
  cases = {
    % call, change to the valid band s (or perturbation p), expected message
    fs, 's = 5;',                                  'prevNBstruct must be a 1x1 band structure'
    br, 's = [s s];',                              'prevNBstruct must be a 1x1 band structure'
    fs, 's = rmfield (s, ''dt'');',                'dt does not exist'
    fs, 's = bandRefresh (s);',                    'dt does not exist'
    br, 's = rmfield (s, {''alpha'', ''Psi''});',  'alpha does not exist'
    fs, 's.bw = ''2'';',                           'bw must be a real numeric scalar'
    fs, 's.bw = true;',                            'bw must be a real numeric scalar'
    br, 's.bw = 2i;',                              'bw must be a real numeric scalar'
    fs, 's.bw = [];',                              'bw must be a real numeric scalar'
    br, 's.bw = sparse (2);',                      'bw must be a real numeric scalar'
    fs, 's.bw = NaN;',                             'bw must be finite and not negative'
    br, 's.bw = -Inf;',                            'bw must be finite and not negative'
    fs, 's.bw = -1.6;',                            'bw must be finite and not negative'
    fs, 's.bw = 3e9;',                             'bw is too large for an int32 band'
    fs, 's.bw = [3 7];',                           'bw must be a real numeric scalar'
    br, 's.alpha = [0 1];',                        'alpha must be a real numeric scalar'
    fs, 's.dt = [0.5; 0.5];',                      'dt must be a real numeric scalar'
    fs, 's.alpha = {};',                           'alpha must be a real numeric scalar'
    fs, 's.dt = ''x'';',                           'dt must be a real numeric scalar'
    fs, 's.alpha = -1;',                           'ERROR: trying to set a negative alpha'
    fs, 's.dt = NaN;',                             'ERROR: trying to set a negative dt'
    fs, 's.alpha = Inf;',                          'alpha must be finite'
    fs, 's.dt = Inf;',                             'dt must be finite'
    fs, 's.headLocs = double (s.headLocs);',       headLen
    br, 's.headLocs = s.headLocs(1:3);',           headLen
    fs, 's.bw = 9;',                               headLen
    fs, 's.headLocs(1) = 1;',                      headOrder
    br, 's.headLocs(3) = s.headLocs(2) - 1;',      headOrder
    fs, 's.headLocs(end) = numel (s.indices) + 1;', headOrder
    fs, 's.indices = double (s.indices);',         'indices must be a real int32 vector'
    fs, 's.indices(1) = -1;',                      'indices of the band must be pixels in 0..M*N-1'
    br, 's.indices(2) = numel (s.Psi);',           'indices of the band must be pixels in 0..M*N-1'
    fs, 's.indices(2) = s.indices(1);',            'indices must not repeat a pixel'
    fs, 's.velExtInd = s.velExtInd(1:end-1);',     velLength
    br, 's.velExtInd(s.headLocs(2)+1) = s.headLocs(2);', velLayers
    fs, 's.velExtInd(end) = 1e6;',                 velLayers
    fs, 's.pertExt = int32 (1);',                  'pertExt must be a real double vector'
    br, 's.pertExt = 1i;',                         'pertExt must be a real double vector'
    fs, 's.curvePts = s.curvePts(:, 1);',          curveShape
    fs, 's.curvePts = single (s.curvePts);',       curveShape
    br, 's.curvePts(1) = NaN;',                    'curvePts must hold finite values'
    fs, 's.curvePts(end) = Inf;',                  'curvePts must hold finite values'
    fs, 's.Psi = single (s.Psi);',                 'Psi must be a real double matrix'
    br, 's.Psi = complex (s.Psi);',                'Psi must be a real double matrix'
    fs, 's.Psi = sparse (s.Psi);',                 'Psi must be a real double matrix'
    fs, 's.Psi = [];',                             'Psi must not be empty: the band needs at least one pixel'
    fs, 's.Psi = reshape (s.Psi, 16, 8, 2);',      'Psi must be a real double matrix'
    br, 's.Psi(7) = Inf;',                         'Psi must hold finite values'
    fs, 's.Psi(end) = NaN;',                       'Psi must hold finite values'
    fs, 's.locNB = double (s.locNB);',             'locNB must be a real int32 array with M*N entries'
    br, 's.locNB = s.locNB(1:end-1);',             'locNB must be a real int32 array with M*N entries'
    fs, 's.locNB = reshape (s.locNB, 16, 8, 2);',  'locNB must be an M x N matrix, the size of Psi'
    br, 's.locNB = s.locNB(:);',                   'locNB must be an M x N matrix, the size of Psi'
    fs, 's.locNB(find (s.locNB == -1, 1)) = 0;',   locNBPos
    br, 's.locNB(s.indices(3)+1) = -1;',           locNBPos
    fs, 'p = int32 (p);',                          pertShape
    fs, 'p = complex (p);',                        pertShape
    fs, 'p = sparse (p);',                         pertShape
    fs, 'p = p(1:end-1);',                         pertShape
    fs, 'p(end) = NaN;',                           'perturbation must hold finite values'
    fs, 's.curvePts = zeros (0, 2);',              'curvePts must not be empty while layer 0 holds pixels'
  };
  failures = {};
  for i = 1:rows (cases)
    [call, change, message] = cases{i, :};
    code = sprintf (['s = makeDiskBand (16, 16, 4, 2); p = ones (rows (s.curvePts), 1);\n' ...
                     '%s\nfflush (stdout);\nr = %s;\nfflush (stdout);\n' ...
                     'printf (''empty double result: %%d\\n'', ' ...
                     'isa (r, ''double'') && isequal (size (r), [0 0]));\n' ...
                     'disp (''CHILD DONE'');\n'], change, call);
    [status, output] = lsgravChild (code);
    expected = ['Problem with input structure.  Exception: ' message "\n"];
    prompted = ~isempty (strfind (output, 'Enter character and press enter to continue: '));
    ok = status == 0 && ~isempty (strfind (output, expected)) ...
         && ~isempty (strfind (output, 'empty double result: 1')) ...
         && ~isempty (strfind (output, 'CHILD DONE')) ...
         && prompted == strcmp (call, fs);
    if (~ok)
      failures{end+1} = sprintf ('%s after "%s": status %d, output:\n%s', call, change, status, output);
    end
  end
  if (~isempty (failures))
    error ('%d of %d bad inputs were not refused as expected:\n%s', numel (failures), rows (cases), ...
           strjoin (failures, "\n"));
  end
end
