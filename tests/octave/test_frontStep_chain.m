function test_frontStep_chain ()
  % 50 steps of a disk under a constant positive perturbation: the body (Psi <= 0)
  % grows at every step, only pixels in changedInd change state, none leaves the body,
  % and every returned band keeps the band invariants.
  s = makeDiskBand (64, 64, 10, 3, 0, 0.5);
  speed = ones (rows (s.curvePts), 1);
  body = s.Psi <= 0;
  for step = 1:50
    next = frontStep (s, speed);
    assert (isstruct (next), sprintf ('step %d was refused', step));
    checkBandInvariants (next);
    grown = next.Psi <= 0;
    assert (nnz (grown) > nnz (body), sprintf ('the body did not grow at step %d', step));
    assert (all (grown(body)), sprintf ('a body pixel left the body at step %d', step));
    changed = false (size (body));
    changed(next.changedInd + 1) = true;
    assert (isequal (changed, grown ~= body), sprintf ('changedInd at step %d', step));
    body = grown;
    s = next;
  end
  % The largest change per step is 2*dt = 1, so the front moves at most one pixel a step;
  % the band's diagonal gradients make it move about half that.
  radius = sqrt (nnz (body) / pi);
  assert (radius > 10 + 15 && radius < 10 + 50, sprintf ('radius %g after 50 steps', radius));
end
