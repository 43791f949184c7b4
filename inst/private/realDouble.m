function v = realDouble (v)
  % REALDOUBLE  Data of another real numeric class (single, an integer type, logical) as
  % doubles; any other value goes on for the module to refuse with its own text.
  if ((isnumeric (v) || islogical (v)) && isreal (v) && ! issparse (v))
    v = double (v);
  end
end
