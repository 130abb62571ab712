-- orv-language-server for *.orv files, with Neovim's built-in LSP client (0.7 and later).
-- Load it from init.lua (dofile) or copy it there. The server must be on the PATH.
local function orv_start(buf)
  local config = {
    name = "orv",
    cmd = { "orv-language-server" },
    root_dir = vim.fn.getcwd(),
    -- The server's settings; these are its defaults.
    init_options = { mode = "engine", warnings = {} },
  }
  if vim.lsp.start then
    vim.lsp.start(config, { bufnr = buf })
  else
    -- Neovim 0.7: one client, attached to every Orv buffer.
    if not vim.g.orv_client or not vim.lsp.get_client_by_id(vim.g.orv_client) then
      vim.g.orv_client = vim.lsp.start_client(config)
    end
    vim.lsp.buf_attach_client(buf, vim.g.orv_client)
  end
end

vim.api.nvim_create_autocmd({ "BufRead", "BufNewFile" }, {
  pattern = "*.orv",
  callback = function(args)
    vim.bo[args.buf].filetype = "orv"
    orv_start(args.buf)
  end,
})
