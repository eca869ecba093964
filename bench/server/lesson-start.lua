-- wrk script of bench/server/run.sh: every request posts the prepared
-- VELDARO_LECCION_INI message with the signed-in learner's session cookie.
local function slurp(path)
  local f = assert(io.open(path, "rb"))
  local s = f:read("*a")
  f:close()
  return s
end

local folder = assert(os.getenv("LESSON_START_DIR"), "LESSON_START_DIR is not set")
wrk.method = "POST"
wrk.body = slurp(folder .. "/lesson-start.body")
wrk.headers["Content-Type"] = "text/html"
wrk.headers["User-Agent"] = "Mozilla/3.0 (compatible; Indy Library)"
wrk.headers["Cookie"] = (slurp(folder .. "/cookie"):gsub("%s+$", ""))
