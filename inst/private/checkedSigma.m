function sigma = checkedSigma (caller, sigma)
  % CHECKEDSIGMA  The required 'sigma' option of caller as doubles; refused (noSigma,
  % badSigma) when it is missing or not numeric. Its values are checked by the module.
  if (isempty (sigma))
    error (['lsgrav:' caller ':noSigma'], ...
           '%s: ''sigma'' is required: the standard deviation of each datum (> 0)', caller);
  end
  if (! (isnumeric (sigma) || islogical (sigma)))
    error (['lsgrav:' caller ':badSigma'], '%s: sigma must be numeric and > 0', caller);
  end
  sigma = double (sigma);
end
