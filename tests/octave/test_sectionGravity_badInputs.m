function test_sectionGravity_badInputs ()
  % Every refused argument of sectionGravity, sectionGravityDelta and lsgravSection
  % raises its own identifier with a text saying what was expected. The calls run in
  % one child process, so that a crash fails this test instead of ending the runner.
  setup = ['P = -ones (4, 5); s = lsgravSection (5:10:35, 0:10:40); st = [0 0; 15 -2; 60 10]; ' ...
           'g = zeros (3, 2); L = int32 ([0 7]);'];
  sg = 'lsgrav:sectionGravity:';
  sd = 'lsgrav:sectionGravityDelta:';
  ls = 'lsgrav:lsgravSection:';
  cases = {
    % call                                                       identifier              text contains
    'sectionGravity (ones (4, 6), s, st, 1)', [sg 'badPsi'], 'Psi must be 4 x 5 like the section'
    'sectionGravity (single (P), s, st, 1)', [sg 'badPsi'], 'Psi must be a real double'
    'sectionGravity (P + 1i, s, st, 1)', [sg 'badPsi'], 'Psi must be a real double'
    'sectionGravity ([P(1:19) NaN], s, st, 1)', [sg 'badPsi'], 'Psi must be 4 x 5'
    'sectionGravity (reshape ([P(1:19) NaN], 4, 5), s, st, 1)', [sg 'badPsi'], 'finite'
    'sectionGravity (P, 3, st, 1)', [sg 'badSection'], 'lsgravSection(z, x)'
    'sectionGravity (P, [s s], st, 1)', [sg 'badSection'], '1 x 1 struct'
    'sectionGravity (P, rmfield (s, ''dx''), st, 1)', [sg 'badSection'], 'dx is missing'
    'sectionGravity (P, setfield (s, ''dz'', 0), st, 1)', [sg 'badSection'], 'dz must be a spacing > 0'
    'sectionGravity (P, setfield (s, ''dx'', -10), st, 1)', [sg 'badSection'], 'dx must be a spacing > 0'
    'sectionGravity (P, setfield (s, ''x0'', NaN), st, 1)', [sg 'badSection'], 'x0 must be finite'
    'sectionGravity (P, setfield (s, ''rows'', 4.5), st, 1)', [sg 'badSection'], 'rows must be a whole number'
    'sectionGravity (P, setfield (s, ''z0'', [1 2]), st, 1)', ...
      [sg 'badSection'], 'z0 must be a real numeric scalar'
    'sectionGravity (P, setfield (s, ''z0'', 1e13), st, 1)', [sg 'badSection'], 'within 1e12 m'
    'sectionGravity (P, setfield (setfield (s, ''rows'', 1e5), ''columns'', 1e5), st, 1)', ...
      [sg 'badSection'], 'at most 2147483647 cells'
    'sectionGravity (P, s, st(:, 1), 1)', [sg 'badStations'], 'S x 2 matrix [x z]'
    'sectionGravity (P, s, int32 (st), 1)', [sg 'badStations'], 'real double S x 2'
    'sectionGravity (P, s, [st; Inf 0], 1)', [sg 'badStations'], 'finite'
    'sectionGravity (P, s, st, [1 2])', [sg 'badContrast'], 'one density contrast in kg/m^3'
    'sectionGravity (P, s, st, NaN)', [sg 'badContrast'], 'contrast must be finite'
    'sectionGravity (P, s, st, ''a'')', [sg 'badContrast'], 'real numeric scalar'
    'sectionGravity (P, s, st, 1, ''strike'', 0)', [sg 'badStrike'], 'strike must be > 0'
    'sectionGravity (P, s, st, 1, ''strike'', -Inf)', [sg 'badStrike'], 'strike must be > 0'
    'sectionGravity (P, s, st, 1, ''strike'', 1e-9)', [sg 'badStrike'], 'at least 1e-6'
    'sectionGravity (P, s, st, 1, ''strike'', NaN)', [sg 'badStrike'], 'strike must be > 0'
    'sectionGravity (P, s, st, 1, ''strike'', ''long'')', [sg 'badStrike'], 'real scalar'
    'sectionGravity (P, s, st, 1, ''coverage'', ''partial'')', ...
      [sg 'badCoverage'], '''binary'' or ''fractional'''
    'sectionGravity (P, s, st, 1, ''coverage'', 1)', [sg 'badCoverage'], '''binary'' or ''fractional'''
    'sectionGravity (P, s, st, 1, ''cache'', [1 0])', [sg 'badCache'], 'true or false'
    'sectionGravity (P, s, st, 1, ''edges'', ''around'')', [sg 'badEdges'], '''truncate'' or ''extend'''
    'sectionGravity (P, s, st, 1, ''edges'', 2)', [sg 'badEdges'], '''truncate'' or ''extend'''
    'sectionGravity (P, s, st, 1, ''extendTo'', 0)', [sg 'badExtendTo'], 'a length > 0'
    'sectionGravity (P, s, st, 1, ''extendTo'', ''far'')', [sg 'badExtendTo'], 'real scalar'
    'sectionGravityDelta (g, L, P, P, s, st, 1, ''extendTo'', Inf)', [sd 'badExtendTo'], 'at most 1e12'
    'sectionGravity (P, s, st, 1, ''density'', 3)', [sg 'badOption'], 'unknown option ''density'''
    'sectionGravity (P, s, st, 1, ''strike'')', [sg 'badOption'], 'pairs'
    'sectionGravity (P, s, st, 1, 5, 3)', [sg 'badOption'], 'option names must be text'
    'sectionGravityDelta (zeros (2, 2), L, P, P, s, st, 1)', [sd 'badPrevG'], 'prevG must be 3 x 2'
    'sectionGravityDelta (g + NaN, L, P, P, s, st, 1)', [sd 'badPrevG'], 'finite'
    'sectionGravityDelta (g, int32 ([0 20]), P, P, s, st, 1)', [sd 'badCells'], 'from 0 to 19'
    'sectionGravityDelta (g, [0.5 1], P, P, s, st, 1)', [sd 'badCells'], 'whole pixel indices'
    'sectionGravityDelta (g, int64 (1), P, P, s, st, 1)', [sd 'badCells'], 'int32 or double vector'
    'sectionGravityDelta (g, int32 ([0 1; 2 3]), P, P, s, st, 1)', [sd 'badCells'], 'vector'
    'sectionGravityDelta (g, L, ones (3, 5), P, s, st, 1)', [sd 'badOldPsi'], 'oldPsi must be 4 x 5'
    'sectionGravityDelta (g, L, P, P + Inf, s, st, 1)', [sd 'badNewPsi'], 'newPsi must be finite'
    'sectionGravityDelta (g, L, P, P, s, st, 1, ''strike'', 0)', [sd 'badStrike'], 'strike must be > 0'
    'lsgravSection (5, 0:10:40)', [ls 'badZ'], 'at least 2 cell centres'
    'lsgravSection ([5 15 NaN], 0:10:40)', [ls 'badZ'], 'finite'
    'lsgravSection (5:10:35, {1, 2})', [ls 'badX'], 'real vector'
    'lsgravSection (5:10:35, [0 10; 20 30])', [ls 'badX'], 'real vector'
    'lsgravSection (35:-10:5, 0:10:40)', [ls 'nonPositive'], 'must increase'
    'lsgravSection ([5 5 15], 0:10:40)', [ls 'nonPositive'], 'must increase'
    'lsgravSection (5:10:35, [0 10 21 30])', [ls 'nonUniform'], 'evenly spaced'
    'lsgravSection ([0 1e-9], 0:10:40)', [ls 'badSection'], 'between 1e-6 and 1e12'
    'lsgravSection (5:10:35, [0 1e300])', [ls 'badSection'], 'between 1e-6 and 1e12'
    % accepted forms
    'sectionGravity (P, s, st, int8 (3), ''Coverage'', ''Fractional'', ''strike'', Inf, ''cache'', 0)', '', ''
    'sectionGravity (P, s, st, 1, ''Edges'', ''Extend'', ''extendTo'', int32 (500))', '', ''
    'sectionGravityDelta (g, [], P, P, s, st, 1)', '', ''
    'sectionGravityDelta (g, [0 19 19], P, P - 2, s, st, 1, ''strike'', 50)', '', ''
  };
  code = {setup};
  for i = 1:rows (cases)
    code{end + 1} = sprintf (['try\n  out = %s;\n' ...
                              '  printf (''CASE %d ACCEPTED %%dx%%d\\n'', size (out));\n' ...
                              'catch err\n' ...
                              '  printf (''CASE %d ID<%%s> MSG<%%s>\\n'', err.identifier, err.message);\n' ...
                              'end\n'], cases{i, 1}, i, i);
  end
  [status, output] = lsgravChild (strjoin (code, "\n"));
  assert (status == 0, 'the child ended with status %d:\n%s', status, output);
  lines = strsplit (output, "\n");
  for i = 1:rows (cases)
    [call, id, text] = cases{i, :};
    line = lines(strncmp (lines, sprintf ('CASE %d ', i), numel (sprintf ('CASE %d ', i))));
    assert (numel (line) == 1, '%s: no reply in\n%s', call, output);
    if (isempty (id))
      assert (! isempty (strfind (line{1}, 'ACCEPTED 3x2')), '%s was refused: %s', call, line{1});
    else
      assert (! isempty (strfind (line{1}, ['ID<' id '>'])) && ! isempty (strfind (line{1}, text)), ...
              '%s: expected %s with "%s", got: %s', call, id, text, line{1});
    end
  end
end
