-- Neovim's LSP client against orv-language-server, through the shipped configuration
-- (editors/neovim/orv.lua) and its keys: a diagnostic where orvc puts it, the hover, the colours
-- of syntax/orv.vim, then formatting, a quick fix and a rename, each by its key, and the server's
-- exit status. Run headless with the environment:
--   ORV_LSP_CONFIG  the client configuration to load
--   ORV_E2E_FILE    the .orv file to open
--   ORV_E2E_RESULT  where to write "ok", or "FAIL" and why
local deadline_ms = 60000
local result_path = os.getenv("ORV_E2E_RESULT")

local function finish(failure)
  local file = io.open(result_path, "w")
  file:write(failure and ("FAIL " .. failure .. "\n") or "ok\n")
  file:close()
  vim.cmd(failure and "cquit" or "qall!")
end

local function wait_for(what, condition)
  if not vim.wait(deadline_ms, condition, 10) then
    error("timed out waiting for " .. what, 0)
  end
end

local function expect(what, actual, expected)
  if not vim.deep_equal(actual, expected) then
    error(what .. ": expected " .. vim.inspect(expected) .. ", got " .. vim.inspect(actual), 0)
  end
end

local exit_code
-- The server's exit status, from the client's on_exit.
local start_client = vim.lsp.start_client
vim.lsp.start_client = function(config)
  local own = config.on_exit
  config.on_exit = function(code, signal, id)
    exit_code = code
    if own then own(code, signal, id) end
  end
  return start_client(config)
end

local ok, failure = pcall(function()
  local orv = dofile(os.getenv("ORV_LSP_CONFIG"))
  vim.cmd("edit " .. vim.fn.fnameescape(os.getenv("ORV_E2E_FILE")))
  local buf = vim.api.nvim_get_current_buf()
  expect("filetype", vim.bo[buf].filetype, "orv")

  wait_for("a diagnostic", function() return #vim.diagnostic.get(buf) > 0 end)
  local diagnostics = vim.diagnostic.get(buf)
  expect("number of diagnostics", #diagnostics, 1)
  local diagnostic = diagnostics[1]
  expect("line", diagnostic.lnum, 1)
  -- Line 2 is 'x = "é😀"+max{a};': the client turns the server's UTF-16 column (13) into the byte
  -- column of '{' (16).
  expect("column", diagnostic.col, 16)
  expect("message", diagnostic.message, "Parse error, expected ';' but was '{'")
  expect("severity", diagnostic.severity, vim.diagnostic.severity.ERROR)
  expect("source", diagnostic.source, "orv")

  local replies = vim.lsp.buf_request_sync(buf, "textDocument/hover", {
    textDocument = { uri = vim.uri_from_bufnr(buf) },
    position = { line = 0, character = 1 },
  }, deadline_ms)
  local hover
  for _, reply in pairs(replies or {}) do
    hover = reply.result and reply.result.contents.value
  end
  expect("hover", hover, "```sqf\na = 1;\n```")

  -- Every key of the configuration is set in the buffer, and completion asks the server.
  local leader = vim.g.mapleader or "\\"
  local function key(name) return (orv.keys[name]:gsub("<leader>", leader)) end
  for name in pairs(orv.keys) do
    local mapping = vim.fn.maparg(key(name), "n", false, true)
    expect("the buffer's key for " .. name, mapping.buffer, 1)
  end
  expect("omnifunc", vim.bo[buf].omnifunc, "v:lua.vim.lsp.omnifunc")
  local function press(name)
    vim.api.nvim_feedkeys(vim.api.nvim_replace_termcodes(key(name), true, false, true), "x", false)
  end
  local function lines() return vim.api.nvim_buf_get_lines(buf, 0, -1, false) end
  local function set(text)
    vim.api.nvim_buf_set_lines(buf, 0, -1, false, text)
  end

  -- The colours read the text as the compiler does.
  set({ "IF = format(x);", "switch a { case sqf: b = 1; }", "sqf: hint 1; sqf" })
  local function group(line, column)
    return vim.fn.synIDattr(vim.fn.synID(line, column, 1), "name")
  end
  expect("'IF' is a name", group(1, 1), "")
  expect("'format' is a function's name", group(1, 6), "orvFunction")
  expect("'switch' is a keyword", group(2, 1), "orvKeyword")
  expect("the label 'sqf' is a name", group(2, 17), "")
  expect("an sqf block's marker", group(3, 1), "orvSqfMarker")
  expect("an sqf block's text", group(3, 6), "orvSqf")

  -- Formatting, by its key.
  set({ "if a{b=1;}" })
  wait_for("the diagnostics to clear", function() return #vim.diagnostic.get(buf) == 0 end)
  press("format")
  wait_for("the formatted text", function()
    return vim.deep_equal(lines(), { "if a {", "    b = 1;", "}" })
  end)

  -- A quick fix, by its key: the choice the client offers is the first one.
  vim.ui.select = function(items, _, on_choice) on_choice(items[1], 1) end
  set({ 'hint("x");' })
  wait_for("the command-call warning", function()
    local found = vim.diagnostic.get(buf)
    return #found == 1 and found[1].code == "command-call"
  end)
  vim.api.nvim_win_set_cursor(0, { 1, 1 })
  press("code_action")
  wait_for("the fixed text", function() return vim.deep_equal(lines(), { '$hint()("x");' }) end)

  -- A rename, by its key.
  vim.ui.input = function(_, on_confirm) on_confirm("sum") end
  set({ "func add(_a) {", "    return _a;", "}", "add(1);" })
  wait_for("the diagnostics to clear", function() return #vim.diagnostic.get(buf) == 0 end)
  vim.api.nvim_win_set_cursor(0, { 4, 0 })
  press("rename")
  wait_for("the renamed text", function()
    return vim.deep_equal(lines(), { "func sum(_a) {", "    return _a;", "}", "sum(1);" })
  end)

  for _, client in pairs(vim.lsp.get_active_clients()) do
    client.stop()
  end
  wait_for("the server to exit", function() return exit_code ~= nil end)
  expect("the server's exit status", exit_code, 0)
end)

finish(not ok and tostring(failure) or nil)
