function test_gravity_badInputs ()
  % Every refused argument raises its own identifier and a message that names it, in a
  % child process so that a crash fails this test instead of ending the runner. Calls
  % that must still be accepted run the same way.
  setup = ['P = -ones (4, 5); r = [0 1]; gi = [0 30 0 40 5 0 0 40]; g = zeros (5, 2); ' ...
           'L = int32([0 3]); C = ones (4, 5); far = [0 30 0 40 5 0 -20 20];'];
  ffl = 'lsgrav:fieldFromLevel:';
  fdb = 'lsgrav:fieldDeltaBand:';
  psiText   = 'Psi must be a real double matrix with at least 2 rows and 2 columns';
  rhosText  = 'rhos must be a real double vector of at least 2 finite';
  gridText  = 'gridinfo must be a real double vector of at least 8 finite';
  cacheText = 'cacheRinv3 must be a real double matrix with 4 rows and at least 5 columns';
  prevText  = 'prevValues must be a real double N x 2 matrix';
  listType  = 'changedList must be a real int32';
  cases = {
    % call                                              identifier               message contains
    'fieldFromLevel (ones (1, 5), r, gi)',              [ffl 'badPsi'],          psiText
    'fieldFromLevel (ones (5, 1), r, gi)',              [ffl 'badPsi'],          psiText
    'fieldFromLevel ([], r, gi)',                       [ffl 'badPsi'],          psiText
    'fieldFromLevel (P + 1i, r, gi)',                   [ffl 'badPsi'],          psiText
    'fieldFromLevel (single (P), r, gi)',               [ffl 'badPsi'],          psiText
    'fieldFromLevel (int32 (P), r, gi)',                [ffl 'badPsi'],          psiText
    'fieldFromLevel (sparse (P), r, gi)',               [ffl 'badPsi'],          psiText
    'fieldFromLevel (P < 0, r, gi)',                    [ffl 'badPsi'],          psiText
    'fieldFromLevel (-ones (2, 2, 2), r, gi)',          [ffl 'badPsi'],          psiText
    'fieldFromLevel ({P}, r, gi)',                      [ffl 'badPsi'],          psiText
    'fieldFromLevel (P, 1, gi)',                        [ffl 'badRhos'],         rhosText
    'fieldFromLevel (P, [0 NaN], gi)',                  [ffl 'badRhos'],         'rhos must'
    'fieldFromLevel (P, [Inf 1], gi)',                  [ffl 'badRhos'],         'rhos must'
    'fieldFromLevel (P, int32 ([0 1]), gi)',            [ffl 'badRhos'],         'rhos must'
    'fieldFromLevel (P, [0 1i], gi)',                   [ffl 'badRhos'],         'rhos must'
    'fieldFromLevel (P, r, gi(1:7))',                   [ffl 'badGridinfo'],     gridText
    'fieldFromLevel (P, r, [gi(1:4) NaN gi(6:8)])',     [ffl 'badGridinfo'],     'gridinfo must'
    'fieldFromLevel (P, r, ''abcdefgh'')',              [ffl 'badGridinfo'],     'gridinfo must'
    'fieldFromLevel (P, r, [0 0 gi(3:8)])',             [ffl 'badGridinfo'],     'distinct first and last row'
    'fieldFromLevel (P, r, [gi(1:2) 4 4 gi(5:8)])',     [ffl 'badGridinfo'],     'column coordinates'
    'fieldFromLevel (P, r, gi * 1e-301)',               [ffl 'badGridinfo'],     'out of range'
    'fieldDeltaBand (g, L, P, r, gi * 1e-301)',         [fdb 'badGridinfo'],     'out of range'
    'fieldFromLevel (P, r, gi, ones (5, 5))',           [ffl 'badCacheRinv3'],   cacheText
    'fieldFromLevel (P, r, gi, ones (4, 4))',           [ffl 'badCacheRinv3'],   'at least 5 columns'
    'fieldFromLevel (P, r, far, C)',                    [ffl 'badCacheRinv3'],   'at least 7 columns'
    'fieldFromLevel (P, r, far, ones (4, 6))',          [ffl 'badCacheRinv3'],   'at least 7 columns'
    'fieldFromLevel (P, r, gi, single (C))',            [ffl 'badCacheRinv3'],   'cacheRinv3 must'
    'fieldFromLevel (P, r, gi, sparse (C))',            [ffl 'badCacheRinv3'],   'cacheRinv3 must'
    'fieldFromLevel (P, r, gi, C + 1i)',                [ffl 'badCacheRinv3'],   'cacheRinv3 must'
    'fieldFromLevel (P, r, gi, [])',                    [ffl 'badCacheRinv3'],   'cacheRinv3 must'
    'fieldDeltaBand (zeros (4, 2), L, P, r, gi)',       [fdb 'badPrevValues'],   prevText
    'fieldDeltaBand (zeros (6, 2), L, P, r, gi)',       [fdb 'badPrevValues'],   'prevValues must'
    'fieldDeltaBand (single (g), L, P, r, gi)',         [fdb 'badPrevValues'],   'prevValues must'
    'fieldDeltaBand (g + 1i, L, P, r, gi)',             [fdb 'badPrevValues'],   'prevValues must'
    'fieldDeltaBand (g, [0 3], P, r, gi)',              [fdb 'badChangedList'],  [listType ' row or column']
    'fieldDeltaBand (g, int64 ([0 3]), P, r, gi)',      [fdb 'badChangedList'],  listType
    'fieldDeltaBand (g, uint32 ([0 3]), P, r, gi)',     [fdb 'badChangedList'],  listType
    'fieldDeltaBand (g, int32 ([0 1; 2 3]), P, r, gi)', [fdb 'badChangedList'],  'row or column'
    'fieldDeltaBand (g, int32 (-1), P, r, gi)',         [fdb 'badChangedList'],  'from 0 to numel(Psi) - 1'
    'fieldDeltaBand (g, int32 ([0 20]), P, r, gi)',     [fdb 'badChangedList'],  'from 0 to numel(Psi) - 1'
    'fieldDeltaBand (g, intmax (''int32''), P, r, gi)', [fdb 'badChangedList'],  'from 0 to numel(Psi) - 1'
    'fieldDeltaBand (g, L, ones (1, 5), r, gi)',        [fdb 'badPsi'],          psiText
    'fieldDeltaBand (g, L, P, [0 NaN], gi)',            [fdb 'badRhos'],         'rhos must'
    'fieldDeltaBand (g, L, P, r, [0 0 gi(3:8)])',       [fdb 'badGridinfo'],     'gridinfo must'
    'fieldDeltaBand (g, L, P, r, gi(1:7), C)',          [fdb 'badGridinfo'],     'gridinfo must'
    % accepted forms
    'fieldFromLevel (P, r, far, ones (4, 7))',          '',                      ''
    'fieldFromLevel (P, [0; 1; 5], gi'')',              '',                      ''
    'fieldDeltaBand (g(:)'', int32 (19), P, r, gi)',    '',                      ''
    'fieldDeltaBand (g, int32 ([]), P, r, gi, {})',     '',                      ''
  };
  for i = 1:rows (cases)
    [call, id, message] = cases{i, :};
    code = sprintf (['%s\ntry\n  gcalc = %s;\n  printf (''ACCEPTED %%dx%%d\\n'', size (gcalc));\n' ...
                     'catch err\n' ...
                     '  printf (''ID<%%s> MSG<%%s>\\n'', err.identifier, err.message);\nend\n'], ...
                    setup, call);
    [status, output] = lsgravChild (code);
    assert (status == 0, sprintf ('%s: the child ended with status %d:\n%s', call, status, output));
    if (isempty (id))
      assert (! isempty (strfind (output, 'ACCEPTED 5x2')), sprintf ('%s was refused:\n%s', call, output));
    else
      module = call(1:strfind (call, ' ')(1) - 1);
      expected = sprintf ('ID<%s> MSG<%s: ', id, module);
      assert (! isempty (strfind (output, expected)) && ! isempty (strfind (output, message)), ...
              sprintf ('%s: expected %s...%s, got:\n%s', call, expected, message, output));
    end
  end
end
