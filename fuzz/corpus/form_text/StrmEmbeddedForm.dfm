object StrmEmbedded: TStrmEmbeddedForm
  Caption = 'It''s embedded: été \ "quoted"'
  object EmbeddedPanel: TStrmWidget
    Count = 5
  end
end
