-- Neovim's LSP client against orv-language-server: open a file with an error, wait for its
-- diagnostic, check where it is and what it says, fix the text, wait for the diagnostics to
-- clear, then stop the server and check its exit status. Run headless with the environment:
--   ORV_LSP_CONFIG  the client configuration to load (tests/lsp/orv.lua)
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
  if actual ~= expected then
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
  dofile(os.getenv("ORV_LSP_CONFIG"))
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

  vim.api.nvim_buf_set_lines(buf, 1, 2, false, { "var x = max(a);" })
  wait_for("the diagnostics to clear", function() return #vim.diagnostic.get(buf) == 0 end)

  for _, client in pairs(vim.lsp.get_active_clients()) do
    client.stop()
  end
  wait_for("the server to exit", function() return exit_code ~= nil end)
  expect("the server's exit status", exit_code, 0)
end)

finish(not ok and tostring(failure) or nil)
