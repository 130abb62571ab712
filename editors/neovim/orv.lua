-- orv-language-server for *.orv files, with Neovim's built-in LSP client (0.7 and later), and the
-- colours of syntax/orv.vim beside this file. Load it from init.lua with dofile; the server must
-- be on the PATH. It returns the table of its keys, which you may change before any Orv file is
-- opened.
local here = debug.getinfo(1, "S").source:sub(2):match("(.*)/") or "."
-- syntax/orv.vim: colours for Neovim and Vim, as the compiler reads the text.
vim.opt.runtimepath:append(here)

local orv = {
  -- Keys in an Orv buffer (normal mode); <leader> is "\" unless you set vim.g.mapleader.
  keys = {
    hover = "K",
    definition = "gd",
    references = "gr",
    rename = "<leader>rn",
    code_action = "<leader>ca",
    format = "<leader>f",
  },
  -- The server's settings; these are its defaults.
  settings = { mode = "engine", warnings = {} },
}

local function format_buffer()
  if vim.lsp.buf.format then
    vim.lsp.buf.format({ async = false })
  else
    vim.lsp.buf.formatting_sync(nil, 5000) -- Neovim 0.7
  end
end

local function on_attach(_, buf)
  vim.bo[buf].omnifunc = "v:lua.vim.lsp.omnifunc"
  local actions = {
    hover = vim.lsp.buf.hover,
    definition = vim.lsp.buf.definition,
    references = vim.lsp.buf.references,
    rename = function() vim.lsp.buf.rename() end,
    code_action = function() vim.lsp.buf.code_action() end,
    format = format_buffer,
  }
  for name, key in pairs(orv.keys) do
    vim.keymap.set("n", key, actions[name], { buffer = buf, desc = "orv: " .. name })
  end
end

-- The workspace of a file: the nearest folder above it that holds .git, else its own folder. The
-- server indexes the .orv files below it for definitions, references and renames.
local function root_of(buf)
  local folder = vim.fn.fnamemodify(vim.api.nvim_buf_get_name(buf), ":p:h")
  local git = vim.fn.finddir(".git", folder .. ";")
  if git ~= "" then return vim.fn.fnamemodify(git, ":p:h:h") end
  return folder
end

local clients = {} -- Neovim 0.7: one client per workspace folder

local function start(buf)
  local root = root_of(buf)
  local config = {
    name = "orv",
    cmd = { "orv-language-server" },
    root_dir = root,
    init_options = orv.settings,
    on_attach = on_attach,
  }
  if vim.fn.has("nvim-0.8") == 1 then
    vim.lsp.start(config, { bufnr = buf })
    return
  end
  local id = clients[root]
  if not id or not vim.lsp.get_client_by_id(id) then
    id = vim.lsp.start_client(config)
    clients[root] = id
  end
  vim.lsp.buf_attach_client(buf, id)
end

vim.api.nvim_create_autocmd({ "BufRead", "BufNewFile" }, {
  pattern = "*.orv",
  callback = function(args)
    vim.bo[args.buf].filetype = "orv"
    start(args.buf)
  end,
})

return orv
