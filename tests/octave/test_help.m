function test_help ()
  % help works for every module and function, and the help file beside a module
  % never shadows the module itself.
  cases = {
    % name              call form in the text                           also mentioned
    'frontStep',        'NBstruct = frontStep(prevNBstruct, perturbation)', ...
                        {'0-based', 'negative inside', 'changedInd', 'int32', 'Example'}
    'bandRefresh',      'NBstruct = bandRefresh(prevNBstruct)',          {'dt', 'Example'}
    'bandInit',         'NBstruct = bandInit(Psi, bw, alpha, dt, curvePts)', ...
                        {'0-based', 'whole number', 'Example'}
    'fieldFromLevel',   'gcalc = fieldFromLevel(Psi, rhos, gridinfo, cacheRinv3)', ...
                        {'gridinfo', 'contrast', 'LSGRAV_NUM_THREADS', 'Example'}
    'fieldDeltaBand',   'gcalc = fieldDeltaBand(prevValues, changedList, Psi, rhos, gridinfo)', ...
                        {'0-based', 'contrast', 'Example'}
    'zeroLevelSet',     'curvePts = zeroLevelSet (Psi)',                 {'0-based', 'contourc', 'Example'}
    'sectionGravity',   'g = sectionGravity(Psi, section, stations, contrast)', ...
                        {'mGal', 'positive downward', 'towards +x', 'fractional', 'strike', 'Example'}
    'sectionGravityDelta', ...
      'g = sectionGravityDelta(prevG, cells, oldPsi, newPsi, section, stations, contrast)', ...
                        {'0-based', 'changedInd', 'Example'}
    'lsgrav',           'LSGRAV',  {'bandInit', 'frontStep', 'bandRefresh', 'fieldFromLevel', ...
                                    'fieldDeltaBand', 'zeroLevelSet', 'lsgravDemo'}
  };
  for k = 1:rows (cases)
    [name, callForm, words] = cases{k, :};
    text = evalc (['help ' name]);
    for w = [{callForm}, words]
      assert (! isempty (strfind (text, w{1})), 'help %s does not mention "%s"', name, w{1});
    end
    % The module, not its help file, is what a call reaches.
    if (! any (strcmp (name, {'zeroLevelSet', 'lsgrav'})))
      [~, ~, ext] = fileparts (which (name));
      assert (strcmp (ext, '.mex'), 'a call of %s reaches %s', name, which (name));
    end
  end
end
