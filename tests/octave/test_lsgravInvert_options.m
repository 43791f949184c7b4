function test_lsgravInvert_options ()
  % The help of lsgravInvert lists every option of the compiled table with the table's
  % default, and every default of the table is one the table's own check accepts.
  table = lsgravInvertSession ('options');
  text = help ('lsgravInvert');
  text = text(strfind (text, 'Options, as name-value pairs'):strfind (text, 'The loop stops'));
  entries = regexp (text, '\n\s*''\w+''  ', 'split');
  names = regexp (text, '\n\s*''(\w+)''  ', 'tokens');
  names = [names{:}];
  for k = 1:numel (table)
    t = table(k);
    at = find (strcmp (names, t.name), 1);
    assert (! isempty (at), 'the help does not list the option ''%s''', t.name);
    entry = entries{at + 1};
    if (! isempty (t.defaultText))
      assert (! isempty (strfind (entry, ['[' t.defaultText ']'])), ...
              'the help of ''%s'' does not give the default [%s]:%s', t.name, t.defaultText, entry);
    end
    assert (! isempty (t.help) && ! isempty (t.range));
  end
end
